// The last steps of a packet: splitting, the next hop, the link header and the device.
#pragma once

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {

inline void direct_to(nf_ifh& packet, gwk_netdev* device, const MacAddress& destination, const MacAddress& source) {
    packet.device = device;
    packet.link = {destination, source, kEtherTypeIpv4};
}

// Whether the packet is too long for its device, and will leave in fragments.
[[nodiscard]] bool needs_splitting(const nf_ifh& packet);

// Takes the packet, also when it fails. `node` may be null.
[[nodiscard]] bool output_packet(nf_ifh& packet, if_node* node);

}  // namespace gw::relay
