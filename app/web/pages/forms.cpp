#include "app/web/pages/forms.h"

#include <arpa/inet.h>

#include "app/core/addressing.h"
#include "app/core/boot_environment.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/phy.h"
#include "app/core/password.h"
#include "app/core/settings.h"
#include "app/core/watchdog.h"
#include "app/lldp/agent.h"
#include "app/web/authentication.h"
#include "app/web/pages/log_view.h"
#include "app/web/ports.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

using core::mt_printf;
using Value = const std::string&;

// These wait, from one form to the next, for the REDIRECT field that names their page.
core::LinkSetting pending_link;
bool g_ucLLDP = false;
bool g_ucLLDPMED = false;

void apply_link() {
    const core::LinkSetting& wanted = pending_link;
    const core::LinkSetting stored = core::RdPsysLinkSet(core::kLanPort);
    mt_printf("g_bAutoNegoWr : %d, g_bFullWr : %d, g_b100MBWr : %d \r\n", wanted.auto_negotiation, wanted.full,
              wanted.speed100);
    mt_printf("bAuto : %d, bFull : %d, b100Mbps : %d \r\n", stored.auto_negotiation, stored.full, stored.speed100);
    if (wanted == stored) return;

    if (wanted.auto_negotiation) return core::mnt_EthAutoLink(core::kLanPort);
    core::mnt_EthSetupLink(core::kLanPort, wanted.full, wanted.speed100);
}

void apply_lldp() {
    g_ucLLDPMED = g_ucLLDPMED && g_ucLLDP;
    lldp::set_switches(g_ucLLDP, g_ucLLDPMED);
}

void mnt_ConfigSetParam(Value page) {
    mt_printf("mnt_ConfigSetParam : REDIRECT (%s) \r\n", page.c_str());
    mt_printf("--------- end-of-write!!! \n\r");
    if (page == "lanset.htm") apply_link();
    if (page == "lldp_conf.htm") apply_lldp();
}

[[noreturn]] void restart(Value /*value*/) {
    core::config_set("UPGRADE", "NO");
    core::config_commit();
    core::WatchdogEnable();
    core::reset_gw("Web Reset Button");
}

bool is_on(Value value) { return leading_number(value).value_or(0) != 0; }

void set_port(Value value, void (*write)(uint16_t), uint16_t other_port) {
    const uint32_t port = leading_number(value).value_or(0);
    if (port >= 1 && port <= UINT16_MAX && port != other_port) write(static_cast<uint16_t>(port));
}

void report_boot_write(const char* what, int result) {
    if (result != 0) mt_printf("boot environment: writing %s failed (%d)\r\n", what, result);
}

void set_addressing_mode(Value value) {
    core::config_set("IF0DHCP", value);
    const bool dhcp = value == "DHCP";
    if (dhcp) report_boot_write("the addresses", core::SetLocalNetwork(0, 0, 0));

    const auto server = core::ipv4_inet_atoh(dhcp ? "0.0.0.0" : core::setting("boot_server_fixed").value_or(""));
    report_boot_write("the server address", server ? core::SetLocalServerIP(htonl(*server)) : -1);
}

void set_address(const char* key, const char* boot_variable, Value value) {
    core::config_set(key, value);
    mt_printf("%s : %s \n", boot_variable, value.c_str());
    report_boot_write(boot_variable, core::setbootenv(boot_variable, value));
}

struct Setting {
    std::string_view field;
    void (*take)(Value value);
};

constexpr Setting kSettings[] = {
    {"RESET", restart},
    {"LLDP_CTRL_LAN1", [](Value value) { g_ucLLDP = is_on(value); }},
    {"LLDP_MEDCTRL_LAN1", [](Value value) { g_ucLLDPMED = is_on(value); }},
    {"LAN1_AUTONEGO", [](Value value) { pending_link.auto_negotiation = value == "ENABLED"; }},
    {"LAN1_SPEED", [](Value value) { pending_link.speed100 = value == "100MBPS"; }},
    {"LAN1_MODE", [](Value value) { pending_link.full = value == "FULL"; }},
    {"REM_MAINT_PORT", [](Value value) { set_port(value, WrPsysTcpMaintPort, RdPsysHttpPort()); }},
    {"WEB_ACCESS_PORT", [](Value value) { set_port(value, WrPsysHttpPort, RdPsysTcpMaintPort()); }},
    {"IF0DHCP", set_addressing_mode},
    {"IF0IPADDRESS", [](Value value) { set_address("IF0IPADDRESS", "ipaddr", value); }},
    {"IF0IPGATEWAY", [](Value value) { set_address("IF0IPGATEWAY", "gatewayip", value); }},
    {"IF0IPNETMASK", [](Value value) { set_address("IF0IPNETMASK", "netmask", value); }},
};

void take_setting(const FormField& field) {
    for (const Setting& setting : kSettings) {
        if (setting.field == field.name) return setting.take(field.value);
    }
    if (field.name != kPasswordKey) core::config_set(field.name, field.value);
}

// Earlier firmware stored the CRC-16 of the password, in decimal. Such a record holds until the password is changed.
bool is_password(Value password) {
    const auto record = core::ConfigGetParam(kPasswordKey);
    if (!record) return false;

    const bool matches = core::parse_number(*record)
                             ? *record == std::to_string(core::EccCrc16(0, text_bytes(password)))
                             : core::password_matches(*record, password);
    if (!matches) mt_printf("password did not match\r\n");
    return matches;
}

PostResult change_password(Value password) {
    const auto record = password.empty() ? "" : core::hash_password(password);
    const bool wanted = !password.empty();
    const auto status = record ? core::ConfigSetParam(kPasswordKey, *record) : core::ConfigStatus::kFull;
    if (core::ConfigCommit() != 0 || (wanted && status != core::ConfigStatus::kDone)) {
        mt_printf("The web password could not be stored\r\n");
        return PostResult::kNothing;
    }
    return wanted ? PostResult::kAuthenticationOn : PostResult::kAuthenticationOff;
}

}  // namespace

PostResult DefaultWebPostCallback(uint32_t peer, HttpPostVars& form) {
    mt_printf("Http default post callback\n");
    const bool accepted = _HttpCheckAuthentication(peer);
    form.redirect_page = "index.htm";

    // A wrong password is never told to the server, or a stranger could end the user's login with one.
    PostResult result = PostResult::kNothing;
    for (const FormField& field : form.fields) {
        mt_printf("DefaultWebPostCallback [%s]=>%s\r\n", field.name.c_str(),
                  printable_value(field.name, field.value.c_str()));
        if (field.name == ".REDIRECT") {
            form.redirect_page = field.value;
        } else if (field.name == ".PASSWORD") {
            if (is_password(field.value)) result = PostResult::kRightPassword;
        } else if (!accepted) {
            continue;
        } else if (field.name == "NEWPASSWORD") {
            return change_password(field.value);
        } else if (field.name == "LOGVIEW") {
            result = LogView(form);
            break;
        } else if (field.name == "REDIRECT") {
            form.redirect_page = field.value;
            mnt_ConfigSetParam(field.value);
        } else {
            take_setting(field);
        }
    }
    if (accepted) core::config_commit();
    return result;
}

}  // namespace gw::web
