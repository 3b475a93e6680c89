// Scripts read these pages: the spelling and the odd line ends stay.
#include "app/lldp/pages.h"

#include "app/core/console/print.h"
#include "app/core/net/phy.h"
#include "app/lldp/local_values.h"
#include "app/lldp/network_policy.h"
#include "app/lldp/switches.h"

namespace gw::lldp {
namespace {

using core::mt_printf;

const char* enabled_text(uint8_t on) { return on != 0 ? "Enabled" : "Disabled"; }

const char* mau_text(uint16_t type) {
    if (type == MacPhy::kMauThickCoax) return "(Thick coax) \r\n";
    return type == MacPhy::kMau100BaseTxFull ? " (100BaseTXFD)" : "Unknown";
}

void mnt_lldp_or_tia_med_capabilties_show() {
    constexpr const char* kNamesByBit[] = {"LLDP-MED Capabilties",      "Network Policy",
                                           "Location Identification",   "Extended Power Via MDI-PSE",
                                           "Extended Power Via MDI-PD", "Inventory"};
    const MedCapabilities med = mnt_lldp_or_tia_med_get_capabilties();
    mt_printf("Capabilities             : 0x%04x \r\n", med.capabilities);
    unsigned bit = 1;
    for (const char* name : kNamesByBit) {
        mt_printf("                - 0x%04x : %s %s \r\n", bit, name,
                  (med.capabilities & bit) != 0 ? "(supported)" : "(not supported)");
        bit <<= 1;
    }
    mt_printf("\r\nClass Type               : %02x (%s) \r\n ", med.device_class, med.class_name());
}

void mnt_lldp_or_tia_med_network_policy_show() {
    const NetworkPolicy policy = get_lldp_network_policy();
    mt_printf("\r\nApplication Type         : %02x (%s) \r\n", policy.application, policy.application_name());
    mt_printf("Unknown Policy           : %s \r\n", policy.unknown_text());
    mt_printf("Tagged Flag              : %s \r\n", policy.tagged_text());
    mt_printf("VLAN ID                  : %d \r\n", policy.vlan);
    mt_printf("Layer 2 Priority         : %d \r\n", policy.priority);
    mt_printf("DSCP Value               : %d \r\n", policy.dscp);
}

void mnt_lldp_or_tia_med_inventory_show() {
    mt_printf("\r\nHardware Revision        : %s\r\n", get_lldp_hardware_revision().c_str());
    mt_printf("Firmware Revision        : %s\r\n", get_lldp_firmware_revision().c_str());
    mt_printf("Software Revision        : %s\r\n", get_lldp_software_revision().c_str());
    mt_printf("Serial Number            : %s\r\n", get_lldp_serial_number().c_str());
    mt_printf("Manufacturer Name        : %s\r\n", get_lldp_manufacturer_name().c_str());
    mt_printf("Model Name               : %s\r\n", get_lldp_model_name().c_str());
    mt_printf("Asset ID                 : %s\r\n\r\n", get_lldp_asset_id().c_str());
}

}  // namespace

void mnt_lldp_basic_management_show() {
    mt_printf("\r\n== LLDP Enabled/Disabled == \r\n");
    mt_printf("LLDP                     : %s \r\n", enabled_text(g_ucLLDPEnable));
    mt_printf("LLDP-MED                 : %s \r\n", enabled_text(g_ucLLDPMEDEnable));
    mt_printf("\r\n== LLDP Basic Information == \r\n");
    mt_printf("Chassis ID               : %s \r\n", mnt_lldp_basic_get_chassis_id().c_str());
    mt_printf("Port ID                  : %s \r\n", mnt_lldp_basic_get_port_id().c_str());
    mt_printf("Time-to-live             : %d \r\n", mnt_lldp_basic_get_ttl());
}

void mnt_lldp_optional_show() {
    const uint16_t own = mnt_lldp_optional_get_system_capabilities();
    std::string capabilities;
    for (const CapabilityName& capability : kOwnCapabilityNames) {
        if ((own & capability.bit) != 0) capabilities += capability.name;
    }
    mt_printf("\r\n== LLDP Optional Information == \r\n");
    mt_printf("Port Description         : %s \r\n", mnt_lldp_optional_get_port_description().c_str());
    mt_printf("System Name              : %s \r\n", get_lldp_system_name().c_str());
    mt_printf("System Description       : %s \r\n", get_lldp_system_desc().c_str());
    mt_printf("System Capabilities      : %04x (%s)\r\n", own, capabilities.c_str());
}

void mnt_lldp_optional() { mnt_lldp_optional_show(); }

void mnt_lldp_or_802_3_show() {
    const MacPhy phy = mnt_lldp_or_802_3_get_mac_phy();
    mt_printf("\r\n== LLDP IEEE 802.3 MAC/PHY Information == \r\n");
    mt_printf("Auto-negotiation support : %s \r\n", phy.can_negotiate() ? "supported" : "not supported");
    mt_printf("Auto-negotiation status  : %s \r\n",
              core::RdPsysLinkSet(core::kLanPort).auto_negotiation ? "enabled" : "not enabled");
    mt_printf("Physical Media Dependent : %04x \r\n", phy.advertised);
    if ((phy.advertised & MacPhy::k10BaseTFull) != 0) {
        mt_printf("                  - 0x20 : 10Base-T (Full duplex mode) \r\n");
    }
    if ((phy.advertised & MacPhy::k100BaseTxFull) != 0) {
        mt_printf("                  - 0x04 : 100Base-Tx (Full duplex mode) \r\n");
    }
    mt_printf("Medium Attachment Unit   : %d %s", phy.mau_type, mau_text(phy.mau_type));
}

void mnt_lldp_or_tia_med_show() {
    mt_printf("\r\n== LLDP-MED Information \r\n");
    mnt_lldp_or_tia_med_capabilties_show();
    mnt_lldp_or_tia_med_network_policy_show();
    mnt_lldp_or_tia_med_inventory_show();
}

}  // namespace gw::lldp
