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

core::Guarded<LocalTexts> texts;
core::Guarded<std::optional<ServedPort>> served_port;

}  // namespace

void lldp_init_val() {
    texts.store({.system_name = core::g_UTIL_NAME,
                 .system_description = core::format("Orvex %s, %s", core::g_TRACE_VERSION, core::g_REVISION_DATE),
                 .hardware_revision = std::to_string(core::g_oBoardIssue),
                 .firmware_revision = core::get_armboot_version().substr(0, kLongestBootVersion),
                 .software_revision = core::g_ascVersion,
                 .serial_number = hex_digits(core::g_oMacAddress.load()),
                 .manufacturer_name = "Calmoor Enterprise",
                 .model_name = core::g_UTIL_NAME});
    reset_advertised_vlan();
    load_switches();
    print_switches();
}

LocalTexts local_texts() { return texts.load(); }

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
