#include "kmod/netfwd/relay/headers.h"

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

// Offsets in the IP header (RFC 791),
constexpr size_t kTos = 1;
constexpr size_t kTotalLength = 2;
constexpr size_t kIdentification = 4;
constexpr size_t kFragmentWord = 6;
constexpr size_t kTtl = 8;
constexpr size_t kSourceAddress = 12;
constexpr size_t kDestinationAddress = 16;
// and in the transport header (RFC 768, RFC 793).
constexpr size_t kSourcePort = 0;
constexpr size_t kDestinationPort = 2;
constexpr size_t kUdpLength = 4;
constexpr size_t kUdpChecksum = 6;
constexpr size_t kTcpChecksum = 16;

uint8_t* transport_checksum(const nf_ifh& packet) {
    return &packet.segment()[packet.protocol == kProtocolTcp ? kTcpChecksum : kUdpChecksum];
}

void complement(uint8_t* field) { store_be16(field, static_cast<uint16_t>(~load_be16(field))); }

}  // namespace

void readdress(nf_ifh& packet, const if_node& node) {
    packet.source = node.source;
    packet.destination = node.destination;

    const MutableBytes ip = packet.ip_header();
    const MutableBytes segment = packet.segment();
    if (node.tos != 0) ip[kTos] = node.tos;
    if (node.ttl != 0) ip[kTtl] = node.ttl;
    store_be32(&ip[kSourceAddress], node.source.address);
    store_be32(&ip[kDestinationAddress], node.destination.address);
    store_be16(&segment[kSourcePort], node.source.port);
    store_be16(&segment[kDestinationPort], node.destination.port);
}

void set_source_address(nf_ifh& packet, uint32_t address) {
    packet.source.address = address;
    store_be32(&packet.datagram[kSourceAddress], address);
}

uint8_t type_of_service(const nf_ifh& packet) { return packet.datagram[kTos]; }

void set_fragment_word(nf_ifh& packet, uint16_t word) { store_be16(&packet.datagram[kFragmentWord], word); }

void set_udp_length(nf_ifh& packet) {
    store_be16(&packet.segment()[kUdpLength], static_cast<uint16_t>(packet.segment().size()));
}

void clear_udp_checksum(nf_ifh& packet) { store_be16(transport_checksum(packet), 0); }

void finish_ip_header(nf_ifh& packet) {
    const MutableBytes ip = packet.ip_header();
    store_be16(&ip[kTotalLength], static_cast<uint16_t>(packet.datagram.size()));
    store_be16(&ip[Ipv4Header::kChecksumOffset], 0);
    store_be16(&ip[Ipv4Header::kChecksumOffset], internet_checksum(ip));
}

void rebuild_headers(nf_ifh& packet, const if_node& node) {
    readdress(packet, node);
    complement(&packet.datagram[kIdentification]);
    finish_ip_header(packet);
    if_touch_header23(packet, node.source.address);
}

void if_rebuild_header23(nf_ifh& packet, const if_node& node) {
    if (packet.is_udp()) set_fragment_word(packet, 0);
    rebuild_headers(packet, node);
}

void if_touch_header23(nf_ifh& packet, uint32_t source) {
    const Bytes segment = packet.segment();
    uint8_t* const field = transport_checksum(packet);
    store_be16(field, 0);

    InternetChecksum sum;
    sum.add_pseudo_header(source, packet.destination.address, packet.protocol, static_cast<uint16_t>(segment.size()));
    sum.add(segment);
    store_be16(field, packet.protocol == kProtocolTcp ? sum.result() : sum.udp_result());
}

void complement_checksums(nf_ifh& packet) {
    complement(&packet.datagram[Ipv4Header::kChecksumOffset]);
    complement(transport_checksum(packet));
}

}  // namespace gw::relay
