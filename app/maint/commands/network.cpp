#include "app/maint/commands/network.h"

#include <arpa/inet.h>

#include "app/callctl/voice/direct_commands.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/phy.h"
#include "app/core/text.h"
#include "app/maint/commands/ip_dialog.h"
#include "app/maint/commands/network_settings.h"
#include "app/maint/input/keyboard.h"
#include "app/maint/output.h"
#include "app/web/authentication.h"
#include "app/web/ports.h"

namespace gw::maint {
namespace {

using core::config_equals;
using core::ConfigGetParam;
using core::mt_printf;

constexpr uint32_t kH323Port = 1720;
constexpr uint32_t kPhyRegisters = 32;

void show(const char* label, const std::optional<std::string>& value) {
    mt_printf("%-21s: %s\r\n", label, value ? value->c_str() : "N/A");
}

std::optional<std::string> address_in_use(uint32_t address) {
    if (address == 0) return std::nullopt;
    return core::ipv4_inet_htoa(ntohl(address));
}

void show_registration_mode() {
    if (config_equals("IPMODE", "REMOTE")) return show("Registration Mode", "Remote Mode");
    if (!ConfigGetParam("SETDIRECTSENDING")) {
        core::config_set("SETDIRECTSENDING", "YES");
        core::config_commit();
    }
    show("Registration Mode", config_equals("SETDIRECTSENDING", "NO") ? "Local Remote Mode" : "Local Mode");
}

struct PortCommand {
    const char* name;
    uint16_t (*read)();
    void (*write)(uint16_t port);
    uint16_t (*read_other)();
};

// A port that is not accepted changes nothing and prints nothing.
void set_port(const PortCommand& command, const ParArgs& args) {
    if (args.argc() > 1) {
        const uint32_t port = core::parse_number(args[1]).value_or(0);
        if (port == 0 || port > UINT16_MAX || port == kH323Port || port == command.read_other()) return;
        command.write(static_cast<uint16_t>(port));
    }
    mt_printf(" %s maintenance port : %d\r\n", command.name, command.read());
}

void show_phy_register(uint32_t number) {
    mt_printf(" [0x%02x] : 0x%04x\n\r", number, core::getphyregister(core::kLanPort, number));
}

}  // namespace

void uart_NRDisplay() {
    mt_printf("\r\n");
    show_registration_mode();

    const auto ip_mode = ConfigGetParam("IF0DHCP");
    const bool dhcp = ip_mode && *ip_mode != "FIXED";
    if (ip_mode) show("IP Mode", dhcp ? "DHCP Mode" : "Fixed Mode");
    show("ip address", dhcp ? address_in_use(core::g_dwLocalIpAddr) : ConfigGetParam("IF0IPADDRESS"));
    show("subnet mask", dhcp ? address_in_use(core::g_dwLocalNetMask) : ConfigGetParam("IF0IPNETMASK"));
    show("gateway address", dhcp ? address_in_use(core::g_dwRouterIpAddr) : ConfigGetParam("IF0IPGATEWAY"));
    show("korp gateway address", ConfigGetParam("KORPIPADDRESS"));
    show("vlan tag", ConfigGetParam("IF0VLANTAG"));
    show("priority tag", ConfigGetParam("IF0PRIORITYTAG"));

    if (const auto mac = ConfigGetParam("IF0MAC")) {
        mt_printf("\r\nmac address          : %s\r\n\r\n", mac->c_str());
    } else {
        mt_printf("\r\nmac address has not been set.\r\n\r\n");
    }
}

void mnt_networkResource(const ParArgs& args) {
    if (args.argc() == 1 || args[1] == "view") return uart_NRDisplay();
    if (args[1] == "set") return uart_ConfigureSetting();
    print_bad_input();
}

void uart_FactorySetting(const ParArgs&) {
    mt_printf("\r\n All network configurations will be set to default.\r\n");
    mt_printf(" If select 'Y', it will be reset after setting.\r\n\r\n");
    mt_printf(" Proceed? (Y/N) : ");
    if (confirmed("\r\n")) set_default_and_display();
    mt_printf(" cancelled...\r\n\r\n");
}

void mnt_setTcpMaintPort(const ParArgs& args) {
    set_port({"TCP", web::RdPsysTcpMaintPort, web::WrPsysTcpMaintPort, web::RdPsysHttpPort}, args);
}

void mnt_setHttpMaintPort(const ParArgs& args) {
    set_port({"Http", web::RdPsysHttpPort, web::WrPsysHttpPort, web::RdPsysTcpMaintPort}, args);
}

void mnt_ClearWebPw(const ParArgs&) {
    mt_printf("Are you sure to clear Web Password? (y/n) : ");
    if (!confirmed("\n\r")) {
        mt_printf("Operation is cancelled\n\r");
        return;
    }
    web::g_bAuthenticationOn = false;
    core::config_set(web::kPasswordKey, "");
    if (const int result = core::ConfigCommit(); result != 0) {
        mt_printf("The configuration could not be saved (%d)\n\r", result);
    } else {
        mt_printf("Web password cleared successfully\n\r");
    }
}

void mnt_ProcPhyReg(const ParArgs& args) {
    const auto number = bt_hexatoi(args[2]);
    if (args[1] == "get") {
        if (args.argc() > 2 && !number) return print_bad_input();
        mt_printf(" mdio read about lan%d\n\r", core::kLanPort + 1);
        if (number && *number < kPhyRegisters) return show_phy_register(*number);
        mt_printf(" [Registers] : values\n\r");
        for (uint32_t each = 0; each < kPhyRegisters && !had_ctrlc(); ++each) show_phy_register(each);
    } else if (args[1] == "set" && args.argc() >= 4) {
        const auto value = bt_hexatoi(args[3]);
        if (!number || *number >= kPhyRegisters || !value || *value > UINT16_MAX) return print_bad_input();
        core::setphyregister(core::kLanPort, *number, static_cast<uint16_t>(*value));
    } else {
        mt_printf(" usage : phy get|set hex-reg-offset hex-val lan-id(1/2)\n\r");
    }
}

void show_ethernet_counters(const ParArgs&) { callctl::va_StatisticsNIF(0); }

}  // namespace gw::maint
