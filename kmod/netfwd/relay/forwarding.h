// What a node does with a packet: sends a copy, or leads on to another head of this board, or back to the IP stack.
// The packet must be writable UDP, and stays the caller's.
#pragma once

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {

enum class Cast { kUnicast, kMulticast };

// 0 when the packet was sent, else negative. `head` is the one that received it, and may be null.
[[nodiscard]] int if_forward_packet(Cast cast, nf_ifh& packet, if_node& node, const if_head* head);

// Whether the node leads to an address of this board that no head serves.
[[nodiscard]] inline bool if_forward_check_loop(const if_node& node) {
    return node.is_local() && if_head_target(node.destination) == nullptr;
}

// These ready a packet for the verdict "accept". The IP stack refuses what claims to come from one of its own
// addresses, so each moves the source address by one.
void if_loopback_uc_relayed(nf_ifh& packet, const if_node& node);
void if_loopback_uc_no_relayed(nf_ifh& packet);
void if_loopback_mc_relayed(nf_ifh& packet);

}  // namespace gw::relay
