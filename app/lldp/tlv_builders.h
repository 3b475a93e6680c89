// The TLVs that the board sends. One whose text is empty is missing.
#pragma once

#include "app/lldp/port.h"

namespace gw::lldp {

[[nodiscard]] Tlv create_end_of_lldpdu_tlv();
[[nodiscard]] Tlv create_chassis_id_tlv(const PortIdentity& port);
[[nodiscard]] Tlv create_port_id_tlv(const PortIdentity& port);
[[nodiscard]] Tlv create_ttl_tlv(uint16_t seconds);
[[nodiscard]] Tlv create_port_description_tlv(const PortIdentity& port);
[[nodiscard]] std::optional<Tlv> create_system_name_tlv();
[[nodiscard]] std::optional<Tlv> create_system_description_tlv();
[[nodiscard]] Tlv create_system_capabilities_tlv();
[[nodiscard]] Tlv create_management_address_tlv(const PortIdentity& port);

[[nodiscard]] Tlv create_ieee_mac_phy_config();
[[nodiscard]] Tlv create_tia_media_capabilities();
[[nodiscard]] Tlv create_tia_network_policy();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_hardware_revision();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_firmware_revision();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_software_revision();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_serial_number();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_manufacture_name();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_model_name();
[[nodiscard]] std::optional<Tlv> create_tia_inventory_asset_id();

// The board sends neither: a chassis ID that is the MAC, and a need of 6.5 W at low priority.
[[nodiscard]] Tlv create_chassis_id_tlv_invalid_length(const PortIdentity& port);
[[nodiscard]] Tlv create_tia_extended_power_via_mdi();

}  // namespace gw::lldp
