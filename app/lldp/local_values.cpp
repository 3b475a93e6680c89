#include "app/lldp/local_values.h"

#include <algorithm>

#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/guarded.h"
#include "app/core/text.h"
#include "app/lldp/network_policy.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr size_t kLongestBootVersion = 63;

constexpr uint16_t kMedCapabilities = 0x0001;
constexpr uint16_t kMedNetworkPolicy = 0x0002;
constexpr uint16_t kMedInventory = 0x0020;
constexpr uint8_t kEndpointClass2 = 2;
constexpr const char* kClassNames[] = {"Type Not Defined", "Endpoint Class I", "Endpoint Class II",
                                       "Endpoint Class III", "Network Connectivity"};

struct ServedPort {
    PortIdentity identity;
    uint16_t ttl = 0;
};

core::Guarded<std::string> g_aucLLDPSysName;
core::Guarded<std::string> g_aucLLDPSysDesc;
core::Guarded<std::string> g_aucLLDPHardRev;
core::Guarded<std::string> g_aucLLDPFirmRev;
core::Guarded<std::string> g_aucLLDPSoftRev;
core::Guarded<std::string> g_aucLLDPSerialN;
core::Guarded<std::string> g_aucLLDPManName;
core::Guarded<std::string> g_aucLLDPModName;
core::Guarded<std::string> g_aucLLDPAssetID;  // nothing assigns one
core::Guarded<std::optional<ServedPort>> served_port;

}  // namespace

void lldp_init_val() {
    g_aucLLDPSysName.store(core::g_UTIL_NAME);
    g_aucLLDPSysDesc.store(core::format("Orvex %s, %s", core::g_TRACE_VERSION, core::g_REVISION_DATE));
    g_aucLLDPHardRev.store(std::to_string(core::g_oBoardIssue));
    g_aucLLDPFirmRev.store(core::get_armboot_version().substr(0, kLongestBootVersion));
    g_aucLLDPSoftRev.store(core::g_ascVersion);
    g_aucLLDPSerialN.store(hex_digits(core::g_oMacAddress.load()));
    g_aucLLDPManName.store("Calmoor Enterprise");
    g_aucLLDPModName.store(core::g_UTIL_NAME);
    reset_advertised_vlan();
    load_switches();
    print_switches();
}

std::string get_lldp_system_name() { return g_aucLLDPSysName.load(); }
std::string get_lldp_system_desc() { return g_aucLLDPSysDesc.load(); }
std::string get_lldp_hardware_revision() { return g_aucLLDPHardRev.load(); }
std::string get_lldp_firmware_revision() { return g_aucLLDPFirmRev.load(); }
std::string get_lldp_software_revision() { return g_aucLLDPSoftRev.load(); }
std::string get_lldp_serial_number() { return g_aucLLDPSerialN.load(); }
std::string get_lldp_manufacturer_name() { return g_aucLLDPManName.load(); }
std::string get_lldp_model_name() { return g_aucLLDPModName.load(); }
std::string get_lldp_asset_id() { return g_aucLLDPAssetID.load(); }

MacPhy mnt_lldp_or_802_3_get_mac_phy() {
    return {.auto_negotiation = MacPhy::kAutoNegotiationSupported | MacPhy::kAutoNegotiationEnabled,
            .advertised = MacPhy::k10BaseTFull | MacPhy::k100BaseTxFull,
            .mau_type = MacPhy::kMau100BaseTxFull};
}

const char* MedCapabilities::class_name() const {
    return device_class < std::size(kClassNames) ? kClassNames[device_class] : "Error";
}

MedCapabilities mnt_lldp_or_tia_med_get_capabilties() {
    return {kMedCapabilities | kMedNetworkPolicy | kMedInventory, kEndpointClass2};
}

void publish_port(const lldp_port* port) {
    served_port.store(port != nullptr ? std::optional{ServedPort{port->identity, port->tx.txTTL}} : std::nullopt);
}

std::string mnt_lldp_basic_get_chassis_id() {
    const auto port = served_port.load();
    if (!port) return "";
    std::string text = core::ipv4_inet_htoa(port->identity.address);
    std::ranges::replace(text, '.', ':');
    return text;
}

std::string mnt_lldp_basic_get_port_id() {
    const auto port = served_port.load();
    return port ? core::mac_to_text(port->identity.mac) : "";
}

uint16_t mnt_lldp_basic_get_ttl() { return served_port.load().value_or(ServedPort{}).ttl; }

std::string mnt_lldp_optional_get_port_description() {
    return served_port.load().value_or(ServedPort{}).identity.if_name;
}

std::optional<std::string> mnt_lldp_optional_get_management_address() {
    const auto port = served_port.load();
    if (!port) return std::nullopt;
    return core::format("IPv4 %s, If number : %u ", core::ipv4_inet_htoa(port->identity.address).c_str(),
                        port->identity.if_index);
}

}  // namespace gw::lldp
