#include "app/web/pages/variables.h"

#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/phy.h"
#include "app/isdn/l1l2/stack.h"
#include "app/isdn/l3/layer3.h"
#include "app/lldp/switches.h"
#include "app/lldp/web_values.h"
#include "app/web/authentication.h"
#include "app/web/ports.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

using Text = std::string;

constexpr std::string_view kKeyNamePrefix = "CFGPARAMNAME";

// Its channels need three variables.
constexpr uint8_t kBoardTypeIsdnPri = 1;

Text nothing() { return {}; }

Text known_or_not(const char* text) { return *text != '\0' ? text : "N/A"; }

Text boot_version() {
    core::mt_printf("THIS GW IS %d\r\n", core::ISDN_Board_ID_Type);
    Text version;
    return core::getbootenv("board_version", version) == 0 ? version : "N/A";
}

Text line_type() {
    const uint8_t board = core::ISDN_Board_ID_Type;
    const char* type = board == kBoardTypeIsdnPri || board == core::kBoardTypeIsdnBri ? "ISDN" : "NOT_ISDN";
    core::mt_printf("THIS GW IS %s\r\n", type);
    return type;
}

template <void (*Append)(Text&)>
Text state_of() {
    Text text;
    Append(text);
    return text;
}

Text further_channels() {
    return core::ISDN_Board_ID_Type == kBoardTypeIsdnPri ? state_of<isdn::LAYER3_GetState>() : Text{};
}

Text board_name() { return core::g_UTIL_NAME; }

core::LinkSetting lan() { return core::RdPsysLinkSet(core::kLanPort); }

struct Variable {
    std::string_view name;
    Text (*value)();
};

constexpr Variable kVariables[] = {
    {".PASSWORD", [] { return Text{core::ConfigGetParam(kPasswordKey) ? "Y" : ""}; }},
    {kPasswordKey, nothing},
    {"APPSWVERSION", nothing},
    {"ROMAVERSION", nothing},
    {"ROMBVERSION", nothing},
    {"ROMATYPE", nothing},
    {"ROMBTYPE", nothing},
    {"MAC", nothing},
    {"SYSUPTIME", [] { return core::sysupstring.load(); }},
    {"IF0CONNSTATUS", [] { return Text{"Up"}; }},
    {"SWREVISION", [] { return core::format("%s - %s", core::g_ascVersion, core::g_ascLastUpdateDate); }},
    {"BOOTVER", boot_version},
    {"MSPVER", [] { return known_or_not(core::g_ascMSPCode); }},
    {"SPUVER", [] { return known_or_not(core::g_ascSPUCode); }},
    {"BDISSUE", [] { return std::to_string(core::g_oBoardIssue); }},
    {"UTILNAME", board_name},
    {"GWPORTTYPE", board_name},
    {"GWLINETYPE", line_type},
    {"L1STATE", state_of<isdn::LAYER1_GetState>},
    {"L2STATE", state_of<isdn::LAYER2_GetState>},
    {"L3STATELINEA", state_of<isdn::LAYER3_GetState>},
    {"L3STATELINEB", further_channels},
    {"L3STATELINEC", further_channels},
    {"LLDP_CTRL_LAN1", [] { return Text{lldp::g_ucLLDPEnable ? "1" : "0"}; }},
    {"LLDP_MEDCTRL_LAN1", [] { return Text{lldp::g_ucLLDPMEDEnable ? "1" : "0"}; }},
    {"LAN1_AUTONEGO", [] { return Text{lan().auto_negotiation ? "ENABLED" : "DISABLED"}; }},
    {"LAN1_SPEED", [] { return Text{lan().speed100 ? "100MBPS" : "10MBPS"}; }},
    {"LAN1_MODE", [] { return Text{lan().full ? "FULL" : "HALF"}; }},
    {"REM_MAINT_PORT", [] { return std::to_string(RdPsysTcpMaintPort()); }},
    {"WEB_ACCESS_PORT", [] { return std::to_string(RdPsysHttpPort()); }},
};

Text key_name(std::string_view number) {
    std::array<char, core::kConfigMaxLength + 2> name{};
    const auto status = core::ConfigGetParamName(leading_number(number).value_or(0), name);
    return status == core::ConfigStatus::kDone ? name.data() : "";
}

Text value_of(std::string_view name) {
    for (const Variable& variable : kVariables) {
        if (variable.name == name) return variable.value();
    }
    if (name.starts_with(kKeyNamePrefix)) return key_name(name.substr(kKeyNamePrefix.size()));
    if (name.starts_with("LLDP")) return lldp::get_lldp_http_value(name);
    return core::ConfigGetParam(name).value_or("");
}

}  // namespace

bool DefaultWebSubstCallback(HttpSubstVar& variable) {
    variable.value = value_of(variable.name);
    return true;
}

}  // namespace gw::web
