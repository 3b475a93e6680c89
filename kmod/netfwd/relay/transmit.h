// Sending packets straight to a device, past the IP stack. All of it under the packet lock.
//
// The packets must be UDP or TCP with a whole transport header. A node that does not know its destination's MAC goes
// by the kernel's routing, and keeps the next hop's MAC as soon as the kernel has it.
#pragma once

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {

// Results of sending a copy.
enum SendResult : int { kSent = 0, kNoDevice = -1, kNoMemory = -2, kTransmitFailed = -3 };

// ---- Copies: the packet stays the caller's

// Addressed as the node says, with its SSRC and timestamp rewriting. `head` received the packet, and may be null.
[[nodiscard]] SendResult if_forward_uc_packet(const nf_ifh& packet, if_node& node, const if_head* head);

// For the proxy: from the device's own MAC, and with the payload untouched.
[[nodiscard]] SendResult if_fwd_udp_packet(const nf_ifh& packet, if_node& node);
[[nodiscard]] SendResult if_fwd_tcp_packet(const nf_ifh& packet, if_node& node);

// To the group's MAC on the LAN, from the generator's.
[[nodiscard]] SendResult if_generate_mc_packet(const nf_ifh& packet, const Generator& generator, const if_head& head);

// ---- The packet itself: these take it, also when they fail

// For the proxy: a packet from a hook, readdressed as the node says. The hook's verdict must be "stolen".
[[nodiscard]] SendResult if_forward_ip_packet(nf_ifh& packet, if_node& node);

// A finished packet, with its `device` and `link` set: mirrors, captures, protects and sends it. Node and head may be
// null; without a head there is no SRTP.
[[nodiscard]] bool if_fwd_xmit(nf_ifh& packet, if_node* node, const if_head* head);

}  // namespace gw::relay
