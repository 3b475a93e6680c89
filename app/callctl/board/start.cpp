#include "app/callctl/board/start.h"

#include <arpa/inet.h>

#include "app/callctl/board/diffserv.h"
#include "app/callctl/board/settings.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/hooks.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/voice/start.h"
#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"
#include "platform/boot_environment.h"

namespace gw::callctl {
namespace {

constexpr int32_t kRemoteFirstDelay = 10;

bool read_mac() {
    MacAddress mac{};
    if (platform::get_mac(core::devBootEnv, mac) < 0) return false;
    core::g_oMacAddress.store(mac);
    return true;
}

// With the suffix "_A" these are the keys of the addresses in use.
void store_address_set(const std::string& suffix) {
    core::config_set("IF0IPADDRESS" + suffix, address_text(core::g_dwLocalIpAddr));
    core::config_set("IF0IPGATEWAY" + suffix, address_text(core::g_dwRouterIpAddr));
    core::config_set("IF0IPNETMASK" + suffix, address_text(core::g_dwLocalNetMask));
}

bool read_into(std::atomic<uint32_t>& place, int (*read)(uint32_t*)) {
    uint32_t value = 0;
    if (read(&value) < 0) return false;
    place = value;
    return true;
}

bool take_leased_addresses() {
    if (!read_into(core::g_dwLocalIpAddr, core::get_my_ip_addr) ||
        !read_into(core::g_dwLocalNetMask, core::get_my_netmask_addr) ||
        !read_into(core::g_dwRouterIpAddr, core::get_my_gateway_addr)) {
        core::mt_printf("\n\n\n\nDHCP failed\r\n");
        return false;
    }
    if (!read_mac()) {
        core::mt_printf("IOCTL_GET_IP fail!\r\n");
        return false;
    }
    return true;
}

bool take_fixed_addresses() {
    if (GetLocalNetInfo() < 0) {
        core::mt_printf("GetLocalNetInfo fail\r\n");
        return false;
    }
    store_address_set("");
    core::config_set("IF0MAC", core::mac_to_text(core::g_oMacAddress.load()));
    return true;
}

// A restart that the KORB or its loss has caused tells its start point, once.
StartPoint take_restart_cause() {
    const auto cause = core::ConfigGetParam("RESETCAUSE");
    if (!cause || *cause == "NO") return StartPoint::kCold;
    core::config_set("RESETCAUSE", "NO");
    return StartPoint{static_cast<uint8_t>(core::parse_number(cause->substr(0, 1)).value_or(0))};
}

}  // namespace

int InitializeValue() {
    core::g_bWatchdog = true;
    core::g_bDownloading = false;
    core::_InitializeMiscConfigParams();
    reset_call_state();
    reset_tone_levels();
    load_media_keys();

    // Should this fail, it fails again below where that matters.
    GetLocalNetInfo();
    GWLNK_SetParam();
    _InitializeDiffServParam();
    begin_registration(take_restart_cause(), g_bRemoteMode ? kRemoteFirstDelay : staggered_delay());

    if (!(g_bDhcpMode ? take_leased_addresses() : take_fixed_addresses())) return -1;
    store_address_set("_A");
    core::config_commit();
    return 0;
}

void Err_InitializeValue() {
    core::mt_printf("\r\n");
    core::mt_printf("**********************************\r\n");
    core::mt_printf("      <<< DHCP Failed! >>>\r\n");
    core::mt_printf("==================================\r\n");
    uart_NRDisplay();
}

int GetLocalNetInfo() {
    platform::AddressSet set;
    if (platform::get_address_set(core::devBootEnv, set) < 0 || !read_mac()) {
        core::mt_printf("IOCTL_GET_IP fail!\r\n");
        return -1;
    }
    core::g_dwLocalIpAddr = htonl(set.address);
    core::g_dwRouterIpAddr = htonl(set.gateway);
    core::g_dwLocalNetMask = htonl(set.netmask);

    const MacAddress mac = core::g_oMacAddress.load();
    core::mt_printf("Local MAC Addr : %02x %02x %02x %02x %02x %02x \r\n", mac[0], mac[1], mac[2], mac[3], mac[4],
                    mac[5]);
    core::mt_printf("ISDM_InitVal >>> Local  IP Addr : %08x\r\n", core::g_dwLocalIpAddr.load());
    core::mt_printf("ISDM_InitVal >>> Local Net Mask : %08x\r\n", core::g_dwLocalNetMask.load());
    core::mt_printf("ISDM_InitVal >>> Router IP Addr : %08x\r\n", core::g_dwRouterIpAddr.load());
    return 0;
}

}  // namespace gw::callctl
