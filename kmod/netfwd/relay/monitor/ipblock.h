// The LAN filter: a DENY and an ALLOW list of source ranges, by protocol and target port.
//
// In the order "allow-to-deny" a packet is dropped when DENY matches it. In "deny-to-allow" ALLOW has the last word,
// and a service that has ALLOW rules is open to their sources only.
#pragma once

#include "common/abi/netfwd_monitor.h"
#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

[[nodiscard]] bool ipblock_create();
void ipblock_destroy();

// The rest runs under the packet lock.

[[nodiscard]] int ipblock_setconf(const uint32_t& order);
[[nodiscard]] int add_filter_rules(const abi::ipblock_rule_req& request);
[[nodiscard]] int delete_filter_rules(const abi::ipblock_rule_req& request);
[[nodiscard]] int get_filter_rule(abi::ipblock_get_req& record);

[[nodiscard]] bool ipblock_has_rules(uint8_t protocol);

// True: drop the packet.
[[nodiscard]] bool ipblock_proc_rx(const nf_ifh& packet);

}  // namespace gw::relay
