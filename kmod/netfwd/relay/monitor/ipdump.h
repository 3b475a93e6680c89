// The traffic mirror: sends copies of chosen UDP and TCP packets to a monitoring host on the LAN.
#pragma once

#include "common/abi/netfwd_monitor.h"
#include "kmod/netfwd/relay/list.h"
#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

[[nodiscard]] bool ipdump_create();
void ipdump_destroy();

// The rest runs under the packet lock.

[[nodiscard]] int add_mirror_rule(const abi::ipdump_req& request);
[[nodiscard]] int add_mirror_rule_with_port(const abi::ipdump2_req& request);
[[nodiscard]] int delete_mirror_rules(const abi::ipdump_del_req& request);

struct MirrorRule;
extern constinit List<MirrorRule> _ipdump_head;

// `point` is a direction and a position, as a rule's mode has them.
void apply_mirror_rules(const nf_ifh& packet, uint32_t point);
inline void ipdump_check(const nf_ifh& packet, uint32_t point) {
    if (!_ipdump_head.empty()) apply_mirror_rules(packet, point);
}

// The four check points: received and transmitted, before and after crypto. The packet is not touched.
inline void ipdump_rx_bcr(const nf_ifh& packet) { ipdump_check(packet, abi::kDumpReceived | abi::kDumpBeforeCrypto); }
inline void ipdump_rx_acr(const nf_ifh& packet) { ipdump_check(packet, abi::kDumpReceived | abi::kDumpAfterCrypto); }
inline void ipdump_tx_bcr(const nf_ifh& packet) { ipdump_check(packet, abi::kDumpSent | abi::kDumpBeforeCrypto); }
inline void ipdump_tx_acr(const nf_ifh& packet) { ipdump_check(packet, abi::kDumpSent | abi::kDumpAfterCrypto); }

}  // namespace gw::relay
