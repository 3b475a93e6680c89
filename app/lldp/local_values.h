// What the board says about itself, in its frames, on the console and on its web pages. Any thread may read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/lldp/port.h"

namespace gw::lldp {

// Fills the texts, the advertised VLAN and the switches, and prints the switches.
void lldp_init_val();

// An empty text is not advertised.
[[nodiscard]] std::string get_lldp_system_name();
[[nodiscard]] std::string get_lldp_system_desc();
[[nodiscard]] std::string get_lldp_hardware_revision();
[[nodiscard]] std::string get_lldp_firmware_revision();
[[nodiscard]] std::string get_lldp_software_revision();
[[nodiscard]] std::string get_lldp_serial_number();
[[nodiscard]] std::string get_lldp_manufacturer_name();
[[nodiscard]] std::string get_lldp_model_name();
[[nodiscard]] std::string get_lldp_asset_id();

// System capabilities (IEEE 802.1AB-2005 table 9-4). All that the board has are enabled.
inline constexpr uint16_t kTelephone = 0x0020;
inline constexpr uint16_t g_usLLDPCapabilities = kTelephone;

[[nodiscard]] constexpr uint16_t get_lldp_capabilities() { return g_usLLDPCapabilities; }
[[nodiscard]] constexpr uint16_t mnt_lldp_optional_get_system_capabilities() { return get_lldp_capabilities(); }

struct CapabilityName {
    uint16_t bit;
    const char* name;
};
inline constexpr CapabilityName kOwnCapabilityNames[] = {
    {0x0004, "MAC Bridge"}, {0x0010, "Router"}, {kTelephone, "Telephone"}, {0x0080, "Station Only"}};

// IEEE 802.1AB-2005 annex G.2.
struct MacPhy {
    static constexpr uint8_t kSubtype = 1;
    static constexpr uint8_t kAutoNegotiationSupported = 0x01;
    static constexpr uint8_t kAutoNegotiationEnabled = 0x02;
    static constexpr uint16_t k10BaseTFull = 0x2000;
    static constexpr uint16_t k100BaseTxFull = 0x0400;
    static constexpr uint16_t kMauThickCoax = 2;
    static constexpr uint16_t kMau100BaseTxFull = 16;

    uint8_t auto_negotiation = 0;
    uint16_t advertised = 0;
    uint16_t mau_type = 0;

    [[nodiscard]] bool can_negotiate() const { return (auto_negotiation & kAutoNegotiationSupported) != 0; }
};

// The same whatever the link is set to.
[[nodiscard]] MacPhy mnt_lldp_or_802_3_get_mac_phy();

// ANSI/TIA-1057 section 10.2.2.
struct MedCapabilities {
    uint16_t capabilities = 0;
    uint8_t device_class = 0;

    [[nodiscard]] const char* class_name() const;
};
[[nodiscard]] MedCapabilities mnt_lldp_or_tia_med_get_capabilties();

// The port record belongs to the agent's thread, which leaves a copy here for the others; null when there is no port.
void publish_port(const lldp_port* port);

// Empty, or 0, without a port.
[[nodiscard]] std::string mnt_lldp_basic_get_chassis_id();
[[nodiscard]] std::string mnt_lldp_basic_get_port_id();
[[nodiscard]] uint16_t mnt_lldp_basic_get_ttl();
[[nodiscard]] std::string mnt_lldp_optional_get_port_description();
[[nodiscard]] std::optional<std::string> mnt_lldp_optional_get_management_address();

}  // namespace gw::lldp
