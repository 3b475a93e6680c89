// Changes to the IP, UDP and TCP headers of a writable packet. Those that touch ports need a whole transport header.
#pragma once

#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

struct if_node;

// The node's addresses, ports, TOS and TTL. No checksum is touched.
void readdress(nf_ifh& packet, const if_node& node);
void set_source_address(nf_ifh& packet, uint32_t address);

[[nodiscard]] uint8_t type_of_service(const nf_ifh& packet);
void set_fragment_word(nf_ifh& packet, uint16_t word);
void set_udp_length(nf_ifh& packet);
void clear_udp_checksum(nf_ifh& packet);

// Stores the total length and the header checksum: the last change to an IP header.
void finish_ip_header(nf_ifh& packet);

// The headers of a copy that goes where the node says, with the complemented identification and both checksums.
void rebuild_headers(nf_ifh& packet, const if_node& node);

// The same for a relayed datagram: UDP also loses its fragment flags, "don't fragment" among them.
void if_rebuild_header23(nf_ifh& packet, const if_node& node);

// Computes the UDP or TCP checksum as if the packet came from `source`.
void if_touch_header23(nf_ifh& packet, uint32_t source);

// Makes both checksums wrong.
void complement_checksums(nf_ifh& packet);

}  // namespace gw::relay
