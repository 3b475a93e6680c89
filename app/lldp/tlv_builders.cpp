#include "app/lldp/tlv_builders.h"

#include "app/lldp/local_values.h"
#include "app/lldp/network_policy.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr uint8_t kChassisIsMac = 4;
constexpr uint8_t kChassisIsNetworkAddress = 5;
constexpr uint8_t kPortIsMac = 3;
constexpr uint8_t kSystemPortNumber = 3;

template <typename Kind>
std::optional<Tlv> text_tlv(Kind kind, const std::string& text) {
    if (text.empty()) return std::nullopt;
    return TlvBuilder{kind}.bytes(text_bytes(text)).done();
}

}  // namespace

Tlv create_end_of_lldpdu_tlv() { return {}; }

Tlv create_chassis_id_tlv(const PortIdentity& port) {
    return TlvBuilder{TlvType::kChassisId}.u8(kChassisIsNetworkAddress).u8(kFamilyIpv4).be32(port.address).done();
}

Tlv create_port_id_tlv(const PortIdentity& port) {
    return TlvBuilder{TlvType::kPortId}.u8(kPortIsMac).bytes(port.mac).done();
}

Tlv create_ttl_tlv(uint16_t seconds) { return TlvBuilder{TlvType::kTimeToLive}.be16(seconds).done(); }

Tlv create_port_description_tlv(const PortIdentity& port) {
    return TlvBuilder{TlvType::kPortDescription}.bytes(text_bytes(port.if_name)).done();
}

std::optional<Tlv> create_system_name_tlv() { return text_tlv(TlvType::kSystemName, get_lldp_system_name()); }

std::optional<Tlv> create_system_description_tlv() {
    return text_tlv(TlvType::kSystemDescription, get_lldp_system_desc());
}

Tlv create_system_capabilities_tlv() {
    const uint16_t capabilities = get_lldp_capabilities();
    return TlvBuilder{TlvType::kSystemCapabilities}.be16(capabilities).be16(capabilities).done();
}

Tlv create_management_address_tlv(const PortIdentity& port) {
    constexpr uint8_t kAddressLength = 5;  // with its family
    constexpr uint8_t kOidLength = 0;
    debug_lldp_printf(Trace::kTlv, "Would stuff interface #: %u\n", port.if_index);

    TlvBuilder tlv{TlvType::kManagementAddress};
    tlv.u8(kAddressLength).u8(kFamilyIpv4).be32(port.address);
    return tlv.u8(kSystemPortNumber).be32(port.if_index).u8(kOidLength).done();
}

Tlv create_ieee_mac_phy_config() {
    const MacPhy phy = mnt_lldp_or_802_3_get_mac_phy();
    TlvBuilder tlv{TlvType::kOrganizationallySpecific};
    tlv.bytes(kIeee8023Oui).u8(MacPhy::kSubtype);
    return tlv.u8(phy.auto_negotiation).be16(phy.advertised).be16(phy.mau_type).done();
}

Tlv create_tia_media_capabilities() {
    const MedCapabilities med = mnt_lldp_or_tia_med_get_capabilties();
    return TlvBuilder{MedSubtype::kCapabilities}.be16(med.capabilities).u8(med.device_class).done();
}

Tlv create_tia_network_policy() {
    return TlvBuilder{MedSubtype::kNetworkPolicy}.bytes(mnt_lldp_or_tia_med_get_network_policy()).done();
}

std::optional<Tlv> create_tia_inventory_hardware_revision() {
    return text_tlv(MedSubtype::kHardwareRevision, get_lldp_hardware_revision());
}

std::optional<Tlv> create_tia_inventory_firmware_revision() {
    return text_tlv(MedSubtype::kFirmwareRevision, get_lldp_firmware_revision());
}

std::optional<Tlv> create_tia_inventory_software_revision() {
    return text_tlv(MedSubtype::kSoftwareRevision, get_lldp_software_revision());
}

std::optional<Tlv> create_tia_inventory_serial_number() {
    return text_tlv(MedSubtype::kSerialNumber, get_lldp_serial_number());
}

std::optional<Tlv> create_tia_inventory_manufacture_name() {
    return text_tlv(MedSubtype::kManufacturerName, get_lldp_manufacturer_name());
}

std::optional<Tlv> create_tia_inventory_model_name() { return text_tlv(MedSubtype::kModelName, get_lldp_model_name()); }

std::optional<Tlv> create_tia_inventory_asset_id() { return text_tlv(MedSubtype::kAssetId, get_lldp_asset_id()); }

Tlv create_chassis_id_tlv_invalid_length(const PortIdentity& port) {
    return TlvBuilder{TlvType::kChassisId}.u8(kChassisIsMac).bytes(port.mac).done();
}

Tlv create_tia_extended_power_via_mdi() {
    constexpr uint8_t kLowPriority = 3;
    constexpr uint16_t kTenthsOfWatt = 65;
    return TlvBuilder{MedSubtype::kExtendedPower}.u8(kLowPriority).be16(kTenthsOfWatt).done();
}

}  // namespace gw::lldp
