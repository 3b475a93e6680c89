#include "app/maint/commands/network_settings.h"

#include <arpa/inet.h>

#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/settings.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"

namespace gw::maint {
namespace {

using core::config_equals;
using core::config_set;
using core::mt_printf;

constexpr uint32_t kFactoryPauseMs = 500;

struct FactoryAddress {
    std::string_view board;
    const char* address;
};

constexpr FactoryAddress kFactoryAddresses[] = {
    {"ISDM", "10.10.10.253"}, {"INXM", "10.10.10.251"},  {"TGXM", "10.10.10.250"},
    {"ZPXM", "10.10.10.249"}, {"ANXM8", "10.10.10.248"}, {"ANXM32", "10.10.10.247"},
    {"RCDM", "10.10.10.246"}, {"QCXM", "10.10.10.245"},  {"QTXM", "10.10.10.242"},
};

const char* factory_address() {
    for (const FactoryAddress& entry : kFactoryAddresses) {
        if (std::string_view{core::g_UTIL_NAME}.starts_with(entry.board)) return entry.address;
    }
    return "10.10.10.252";
}

void report_boot_write(const char* what, int result) {
    if (result != 0) mt_printf("\r\n boot environment: writing %s failed (%d)\r\n", what, result);
}

void set_boot_server(std::string_view setting) {
    const auto address = uart_check_ipaddr(core::setting(setting).value_or(""));
    report_boot_write("the server address", address ? core::SetLocalServerIP(*address) : -1);
}

void set_boot_addresses(const NetworkSettings& settings) {
    if (settings.dhcp) {
        report_boot_write("the addresses", core::SetLocalNetwork(0, 0, 0));
        report_boot_write("the server address", core::SetLocalServerIP(0));
        return;
    }
    // A stored value that was kept has not been checked before.
    const auto address = uart_check_ipaddr(settings.address);
    const auto netmask = uart_check_ipaddr(settings.netmask);
    const auto gateway = uart_check_ipaddr(settings.gateway);
    report_boot_write("the addresses",
                      address && netmask && gateway ? core::SetLocalNetwork(*address, *netmask, *gateway) : -1);
    set_boot_server("boot_server_fixed");
}

void store_keys(const NetworkSettings& settings) {
    if (settings.mode) {
        config_set("IPMODE", settings.mode == RegistrationMode::kRemote ? "REMOTE" : "LOCAL");
        config_set("SETDIRECTSENDING", settings.mode == RegistrationMode::kLocal ? "YES" : "NO");
    }
    config_set("IF0DHCP", settings.dhcp ? "DHCP" : "FIXED");
    if (!settings.dhcp) {
        config_set("IF0IPADDRESS", settings.address);
        config_set("IF0IPGATEWAY", settings.gateway);
        config_set("IF0IPNETMASK", settings.netmask);
    }
    if (!settings.korb.empty()) config_set("KORPIPADDRESS", settings.korb);
    config_set("IF0VLANTAG", settings.vlan_tag);
    config_set("IF0PRIORITYTAG", settings.priority_tag);
    core::config_commit();
}

void show_factory_settings(const NetworkSettings& settings) {
    mt_printf("\r\n ==============================\r\n");
    mt_printf("   Mode     : LOCAL\r\n");
    mt_printf("   DHCP     : DIABLED\r\n");
    mt_printf("   IP       : %s\r\n", settings.address.c_str());
    mt_printf("   GATEWAY  : %s\r\n", settings.gateway.c_str());
    mt_printf("   SUBNET   : %s\r\n", settings.netmask.c_str());
    mt_printf("   KORB IP  : %s\r\n", settings.korb.c_str());
    mt_printf("   VLAN ID  : N/A\r\n");
    mt_printf("   VLAN PRI : N/A\r\n");
    mt_printf(" ==============================\r\n");
    mt_printf("\r\n rebooting...\r\n\r\n");
}

}  // namespace

std::optional<RegistrationMode> stored_registration_mode() {
    if (config_equals("IPMODE", "REMOTE")) return RegistrationMode::kRemote;
    if (!config_equals("IPMODE", "LOCAL")) return std::nullopt;
    if (config_equals("SETDIRECTSENDING", "YES")) return RegistrationMode::kLocal;
    if (config_equals("SETDIRECTSENDING", "NO")) return RegistrationMode::kLocalRemote;
    return std::nullopt;
}

std::optional<uint32_t> uart_check_ipaddr(std::string_view text) {
    const auto address = core::ipv4_inet_atoh(text);
    if (!address || *address == INADDR_BROADCAST) return std::nullopt;
    return htonl(*address);
}

void uart_IPCFG_SaveReset(const NetworkSettings& settings) {
    set_boot_addresses(settings);
    store_keys(settings);
    core::WatchdogEnable();
    core::reset_gw("IPCFG_SaveReset ipconfig changed");
}

void set_default_and_display() {
    const NetworkSettings factory{.mode = RegistrationMode::kLocal,
                                  .address = factory_address(),
                                  .gateway = "10.10.10.254",
                                  .netmask = "255.255.255.0",
                                  .korb = "10.10.10.2"};
    report_boot_write("gatewayip", core::setbootenv("gatewayip", factory.gateway));
    report_boot_write("netmask", core::setbootenv("netmask", factory.netmask));
    report_boot_write("ipaddr", core::setbootenv("ipaddr", factory.address));
    set_boot_server("boot_server_factory");
    store_keys(factory);
    show_factory_settings(factory);

    core::msleep(kFactoryPauseMs);
    core::ConfigClearAll();
    core::msleep(kFactoryPauseMs);
    core::WatchdogEnable();
    core::reset_gw("set_default_and_display");
}

}  // namespace gw::maint
