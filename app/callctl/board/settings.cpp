#include "app/callctl/board/settings.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

#include "app/callctl/board/tone_tables.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/templates.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/text.h"
#include "app/core/ut/log.h"

namespace gw::callctl {
namespace {

constexpr size_t kFilterParameter = 0;
constexpr uint16_t kDualFilter = 0x900F;
constexpr uint16_t kDynamicDualFilter = 0x920F;
constexpr size_t kJitterParameter = 2;

constexpr uint8_t kDspCommandLogPreset = 2;
constexpr uint8_t kDspFullLogPreset = 6;

constexpr size_t kMaxAddressText = 19;
constexpr uint8_t kDefaultRtpDtmfLevel = 20;

// The digits that the value begins with.
std::optional<uint16_t> number_setting(const char* key) {
    const auto text = core::ConfigGetParam(key);
    if (!text) return std::nullopt;
    return static_cast<uint16_t>(std::strtol(text->c_str(), nullptr, 10));
}

void store_if_absent(const char* key, std::string_view value) {
    if (!core::ConfigGetParam(key)) core::config_set(key, value);
}

void load_dual_filter() {
    const auto mode = core::ConfigGetParam("DUALFILTER");
    g_DualFilterEnabled = mode != "DISABLED";
    if (g_DualFilterEnabled) {
        const uint16_t word = !mode || mode == "DFDATTEN" ? kDynamicDualFilter : kDualFilter;
        set_template_parameter(Template::kDualFilterOn, kFilterParameter, word);
        if (mode) core::mt_printf("DUALFILTER : fifo[4]=%04x\r\n", word);
    }
    std::printf("DUALFILTER = %d, %04x\r\n", g_DualFilterEnabled ? 1 : 0,
                template_command(Template::kDualFilterOn).parameters[kFilterParameter]);
}

void load_voice_settings() {
    load_dual_filter();

    g_FaxEchocan = !core::config_equals("FAXECHOCAN", "DISABLED");
    log_trace("Fax Echo Cancellation > %s \r\n", g_FaxEchocan ? "ENABLE" : "DISABLE");

    if (const auto jitter = number_setting("NETWORK_JITTER")) {
        set_template_parameter(Template::kAdaptiveJitterBuffer, kJitterParameter, *jitter);
        log_trace("NETWORK_JITTER : %d\r\n", *jitter);
    } else {
        core::config_set("NETWORK_JITTER", "20");
    }

    g_TDMCodec = core::ConfigGetParam("TDMSIDECODEC").value_or("ALAW") == "ALAW" ? 0 : 1;
}

void load_log_settings() {
    if (core::config_equals("SETCONFIGTRACE", "ON")) core::UT_SetDebugLevel(core::kApplicationLogPreset, 1);
    if (core::config_equals("SETDCTLLOG", "ON")) core::UT_SetDebugLevel(kDspFullLogPreset, 1);
    if (core::config_equals("SETDCTLLOG", "FIFO")) core::UT_SetDebugLevel(kDspCommandLogPreset, 1);
}

void load_modes() {
    g_bRemoteMode = core::config_equals("IPMODE", "REMOTE");
    if (!g_bRemoteMode) core::config_set("IPMODE", "LOCAL");

    const auto direct = core::ConfigGetParam("SETDIRECTSENDING");
    g_blUseDirectSend = !g_bRemoteMode && direct != "NO";
    if (direct || g_bRemoteMode) core::config_set("SETDIRECTSENDING", g_blUseDirectSend ? "YES" : "NO");

    const auto addressing = core::ConfigGetParam("IF0DHCP");
    g_bDhcpMode = addressing && addressing != "FIXED";
    if (addressing) {
        core::config_set("IF0DHCP_A", g_bDhcpMode ? "Dynamic" : "Static");
    } else {
        core::mt_printf("IF0DHCP is not set\r\n");
    }
}

void load_korb_addresses() {
    const std::string address = core::ConfigGetParam("KORPIPADDRESS").value_or("").substr(0, kMaxAddressText);
    g_szKORPIpAddr.store(address);
    g_dwKORPIpAddr = address.empty() ? 0 : parse_address(address);
    if (!address.empty()) core::mt_printf("GWLNK_SetParam >>> KORB   IP Addr : %s\r\n", address.c_str());
    core::mt_printf("GWLNK_SetParam >>> KORB   IP Addr : %08x %08x\r\n", g_dwKORPIpAddr.load(), ntohl(g_dwKORPIpAddr));

    const std::string mac = core::ConfigGetParam("KORPMACADDRESS").value_or("");
    g_szKORPMacAddr.store(mac);
    g_oKORPMacAddr.store(MacStrtoHex(mac));
    if (!mac.empty()) core::mt_printf("GWLNK_SetParam >>> KORB  MAC Addr : %s\r\n", mac.c_str());

    if (const auto netmask = core::ConfigGetParam("KORPIPNETMASK")) g_dwKORPNetMaskAddr = parse_address(*netmask);
}

// With fixed addressing, start-up goes on to store all four whatever they were.
void complete_own_addresses() {
    store_if_absent("IF0IPADDRESS", address_text(core::g_dwLocalIpAddr));
    store_if_absent("IF0IPGATEWAY", address_text(core::g_dwRouterIpAddr));
    store_if_absent("IF0IPNETMASK", address_text(core::g_dwLocalNetMask));
    store_if_absent("IF0MAC", core::mac_to_text(core::g_oMacAddress.load()));
}

void load_vlan() {
    const auto id = number_setting("IF0VLANTAG");
    core::g_wVlanTag = id.value_or(core::kUntagged);
    if (id) core::mt_printf("VLANTAG >>> %d\r\n", *id);

    const auto priority = number_setting("IF0PRIORITYTAG");
    core::g_oPriorityTag = static_cast<uint8_t>(priority.value_or(0));
    if (priority) core::mt_printf("PRIORITYTAG >>> %d\r\n", core::g_oPriorityTag.load());

    const int error = core::g_wVlanTag == core::kUntagged
                          ? core::resetvlantag(core::Interface::kEth0)
                          : core::setvlantag(core::Interface::kEth0, core::g_oPriorityTag, core::g_wVlanTag);
    if (error != 0) log_trace("VLAN tag not applied : %d\r\n", error);
}

}  // namespace

std::atomic<bool> g_DualFilterEnabled;
std::atomic<bool> g_FaxEchocan;
std::atomic<uint8_t> g_TDMCodec;
std::atomic<uint8_t> g_oBaseCodec;
std::atomic<uint8_t> g_o711Packetizaton{kDefault711Packetization};
std::atomic<uint8_t> g_oCompCodecPacketizaton{kDefaultCompressedPacketization};
std::atomic<uint8_t> g_oDefaultPCM_HDTMFLevel{kDefaultToneLevel};
std::atomic<uint8_t> g_oDefaultRTP_HDTMFLevel{kDefaultRtpDtmfLevel};
std::atomic<bool> g_T38Enable;

void GWLNK_SetParam() {
    load_log_settings();
    load_voice_settings();
    load_modes();
    load_korb_addresses();
    complete_own_addresses();
    load_vlan();
}

void set_t38_enabled(bool enabled) {
    g_T38Enable = enabled;
    core::mt_putstring(enabled ? "Board Attribute : T38 Enable\r\n" : "Board Attribute : T38 Disable\r\n");
}

}  // namespace gw::callctl
