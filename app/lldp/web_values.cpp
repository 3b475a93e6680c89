#include "app/lldp/web_values.h"

#include "app/core/net/phy.h"
#include "app/core/text.h"
#include "app/lldp/local_values.h"
#include "app/lldp/network_policy.h"

namespace gw::lldp {
namespace {

using Text = std::string;

Text capability_text() {
    for (const CapabilityName& capability : kOwnCapabilityNames) {
        if (capability.bit == mnt_lldp_optional_get_system_capabilities()) return capability.name;
    }
    return "Unknown";
}

Text negotiation_text() { return core::RdPsysLinkSet(core::kLanPort).auto_negotiation ? "Enabled" : "Not Enabled"; }

Text mau_text() {
    const uint16_t type = mnt_lldp_or_802_3_get_mac_phy().mau_type;
    if (type == MacPhy::kMauThickCoax) return "2 (Thick coax)";
    return type == MacPhy::kMau100BaseTxFull ? "16 (100BaseTXFD)" : "Unknown";
}

struct Variable {
    std::string_view name;
    Text (*value)();
};

constexpr Variable kVariables[] = {
    {"LLDP_BA_CHASSIS", mnt_lldp_basic_get_chassis_id},
    {"LLDP_BA_PORT", mnt_lldp_basic_get_port_id},
    {"LLDP_OP_PORT_DESC", mnt_lldp_optional_get_port_description},
    {"LLDP_OP_SYS_NAME", get_lldp_system_name},
    {"LLDP_OP_SYS_DESC", get_lldp_system_desc},
    {"LLDP_OP_CAPA", capability_text},
    {"LLDP_802_SUPPORT", [] { return Text{mnt_lldp_or_802_3_get_mac_phy().can_negotiate() ? "Yes" : "No"}; }},
    {"LLDP_802_ADV", [] { return core::format("%04x", mnt_lldp_or_802_3_get_mac_phy().advertised); }},
    {"LLDP_802_STATUS", negotiation_text},
    {"LLDP_802_MAU", mau_text},
    {"LLDP_MED_CAPA", [] { return core::format("0x%04x", mnt_lldp_or_tia_med_get_capabilties().capabilities); }},
    {"LLDP_MED_CLASS_TYPE", [] { return Text{mnt_lldp_or_tia_med_get_capabilties().class_name()}; }},
    {"LLDP_MED_APP_TYPE", [] { return Text{get_lldp_network_policy().application_name()}; }},
    {"LLDP_MED_UN_POL", [] { return Text{get_lldp_network_policy().unknown_text()}; }},
    {"LLDP_MED_TAGGED", [] { return Text{get_lldp_network_policy().tagged_text()}; }},
    {"LLDP_MED_VLAN", [] { return core::format("%04d", get_lldp_network_policy().vlan); }},
    {"LLDP_MED_L2_PRI", [] { return std::to_string(get_lldp_network_policy().priority); }},
    {"LLDP_MED_DSCP", [] { return std::to_string(get_lldp_network_policy().dscp); }},
    {"LLDP_MED_HW_REV", get_lldp_hardware_revision},
    {"LLDP_MED_FW_REV", get_lldp_firmware_revision},
    {"LLDP_MED_SW_REV", get_lldp_software_revision},
    {"LLDP_MED_SERIAL", get_lldp_serial_number},
    {"LLDP_MED_MANUFACTURER", get_lldp_manufacturer_name},
    {"LLDP_MED_MODEL", get_lldp_model_name},
    {"LLDP_MED_ASSET", get_lldp_asset_id},
};

}  // namespace

std::string get_lldp_http_value(std::string_view name) {
    for (const Variable& variable : kVariables) {
        if (variable.name == name) return variable.value();
    }
    return "Unknown";
}

}  // namespace gw::lldp
