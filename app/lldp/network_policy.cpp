#include "app/lldp/network_policy.h"

#include <atomic>

#include "app/core/addressing.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/lldp/trace.h"
#include "app/syslink/sockets.h"

namespace gw::lldp {
namespace {

constexpr unsigned kApplicationShift = 24;
constexpr uint32_t kUnknownFlag = 1 << 23;
constexpr uint32_t kTaggedFlag = 1 << 22;
constexpr unsigned kVlanShift = 9;
constexpr unsigned kPriorityShift = 6;
constexpr uint32_t kVlanMask = 0xFFF;
constexpr uint32_t kPriorityMask = 0x7;
constexpr uint32_t kDscpMask = 0x3F;

constexpr const char* kApplicationNames[] = {"Reserved",
                                             "Voice",
                                             "Voice Signaling",
                                             "Guest Voice",
                                             "Guest Voice Signaling",
                                             "Softphone Voice",
                                             "Video Conferencing",
                                             "Streaming Video",
                                             "Video Signaling"};

std::atomic<uint16_t> g_usLLDPNetVLAN{core::kUntagged};

void take_dscp(uint8_t dscp) {
    const uint8_t old = core::g_ucDSCP.exchange(dscp);
    if (dscp == old) return;
    core::mt_printf("\r\n DSCP Value          : %d (%d)\r\n", dscp, old);
    syslink::ptPktTxSetIPToSValueAll(dscp * 4U);
}

void take_tag(uint16_t vlan, uint8_t priority) {
    const uint16_t old_vlan = g_usLLDPNetVLAN.exchange(vlan);
    const uint8_t old_priority = core::g_oPriorityTag.exchange(priority);
    if (vlan == old_vlan && priority == old_priority) return;

    core::mt_printf("\r\n (B) VLAN ID             : %d (%d)\r\n", vlan, old_vlan);
    core::mt_printf(" (B) Layer 2 Priority    : %d (%d)\r\n", priority, old_priority);
    if (const int error = core::setvlantag(core::Interface::kEth0, priority, vlan); error != 0) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] VLAN tag not applied : %d\n", error);
    }
}

}  // namespace

std::optional<NetworkPolicy> NetworkPolicy::read(ByteReader& in) {
    const uint32_t word = in.be32();
    if (!in.ok()) return std::nullopt;
    return NetworkPolicy{.application = static_cast<uint8_t>(word >> kApplicationShift),
                         .unknown = (word & kUnknownFlag) != 0,
                         .tagged = (word & kTaggedFlag) != 0,
                         .vlan = static_cast<uint16_t>(word >> kVlanShift & kVlanMask),
                         .priority = static_cast<uint8_t>(word >> kPriorityShift & kPriorityMask),
                         .dscp = static_cast<uint8_t>(word & kDscpMask)};
}

uint32_t NetworkPolicy::encode() const {
    return uint32_t{application} << kApplicationShift | (unknown ? kUnknownFlag : 0) | (tagged ? kTaggedFlag : 0) |
           (vlan & kVlanMask) << kVlanShift | (priority & kPriorityMask) << kPriorityShift | (dscp & kDscpMask);
}

const char* NetworkPolicy::application_name() const {
    return kApplicationNames[application < std::size(kApplicationNames) ? application : 0];
}

void reset_advertised_vlan() { g_usLLDPNetVLAN = core::g_wVlanTag.load(); }

NetworkPolicy get_lldp_network_policy() {
    const uint16_t vlan = g_usLLDPNetVLAN;
    const bool tagged = vlan != core::kUntagged;
    return {.tagged = tagged,
            .vlan = static_cast<uint16_t>(tagged ? vlan & kVlanMask : 0),
            .priority = static_cast<uint8_t>(core::g_oPriorityTag & kPriorityMask),
            .dscp = static_cast<uint8_t>(core::g_ucDSCP & kDscpMask)};
}

std::array<uint8_t, 4> mnt_lldp_or_tia_med_get_network_policy() {
    std::array<uint8_t, 4> bytes{};
    store_be32(bytes.data(), get_lldp_network_policy().encode());
    return bytes;
}

void mnt_lldp_set_network_policy(const NetworkPolicy& policy) {
    // The other fields of such a policy mean nothing.
    if (policy.unknown) return;
    take_dscp(policy.dscp);
    take_tag(policy.vlan, policy.priority);
}

}  // namespace gw::lldp
