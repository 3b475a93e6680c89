#include "kmod/netfwd/relay/headers.h"

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

// A field, by the 32-bit word of its header that holds it.
struct Field {
    size_t word;
    unsigned shift;
    uint32_t mask;
};

// In the IP header (RFC 791),
constexpr Field kTos{0, 16, 0xFF};
constexpr Field kTotalLength{0, 0, 0xFFFF};
constexpr Field kIdentification{1, 16, 0xFFFF};
constexpr Field kFragmentWord{1, 0, 0xFFFF};
constexpr Field kTtl{2, 24, 0xFF};
constexpr Field kIpChecksum{2, 0, 0xFFFF};
constexpr Field kSourceAddress{3, 0, 0xFFFFFFFF};
constexpr Field kDestinationAddress{4, 0, 0xFFFFFFFF};
// and in the transport header (RFC 768, RFC 793).
constexpr Field kPorts{0, 0, 0xFFFFFFFF};
constexpr Field kUdpLength{1, 16, 0xFFFF};
constexpr Field kUdpChecksum{1, 0, 0xFFFF};
constexpr Field kTcpChecksum{4, 16, 0xFFFF};

uint32_t get(Bytes header, Field field) { return load_be32(&header[field.word * 4]) >> field.shift & field.mask; }

// Writes the whole word. The checksum that follows reads words, and a processor stalls on one just written in parts.
inline void set(MutableBytes header, Field field, size_t value) {
    uint8_t* const at = &header[field.word * 4];
    uint32_t word = 0;
    __builtin_memcpy(&word, at, sizeof word);
    word &= ~__builtin_bswap32(field.mask << field.shift);
    word |= __builtin_bswap32((value & field.mask) << field.shift);
    __builtin_memcpy(at, &word, sizeof word);
}

inline void complement(MutableBytes header, Field field) { set(header, field, ~get(header, field)); }

Field transport_checksum(const nf_ifh& packet) { return packet.protocol == kProtocolTcp ? kTcpChecksum : kUdpChecksum; }

inline void set_addresses(MutableBytes ip, const if_node& node) {
    const uint8_t tos = node.tos;
    const uint8_t ttl = node.ttl;
    const uint32_t source = node.source.address;
    const uint32_t destination = node.destination.address;
    if (tos != 0) set(ip, kTos, tos);
    if (ttl != 0) set(ip, kTtl, ttl);
    set(ip, kSourceAddress, source);
    set(ip, kDestinationAddress, destination);
}

inline void set_ports(nf_ifh& packet, const if_node& node) {
    packet.source = node.source;
    packet.destination = node.destination;
    set(packet.segment(), kPorts, uint32_t{node.source.port} << 16 | node.destination.port);
}

inline void set_length_and_checksum(MutableBytes ip, size_t total_length) {
    set(ip, kTotalLength, total_length);
    set(ip, kIpChecksum, 0);
    // The fixed part by itself needs no loop, and there are seldom options.
    InternetChecksum sum;
    sum.add(ip.first<Ipv4Header::kSize>());
    if (ip.size() > Ipv4Header::kSize) sum.add(ip.subspan(Ipv4Header::kSize));
    set(ip, kIpChecksum, sum.result());
}

}  // namespace

void readdress(nf_ifh& packet, const if_node& node) {
    set_addresses(packet.ip_header(), node);
    set_ports(packet, node);
}

void set_source_address(nf_ifh& packet, uint32_t address) {
    packet.source.address = address;
    set(packet.ip_header(), kSourceAddress, address);
}

uint8_t type_of_service(const nf_ifh& packet) { return static_cast<uint8_t>(get(packet.ip_header(), kTos)); }

void set_fragment_word(nf_ifh& packet, uint16_t word) { set(packet.ip_header(), kFragmentWord, word); }

void set_udp_length(nf_ifh& packet) { set(packet.segment(), kUdpLength, packet.segment().size()); }

void clear_udp_checksum(nf_ifh& packet) { set(packet.segment(), kUdpChecksum, 0); }

void finish_ip_header(nf_ifh& packet) { set_length_and_checksum(packet.ip_header(), packet.datagram.size()); }

void rebuild_headers(nf_ifh& packet, const if_node& node) {
    const MutableBytes ip = packet.ip_header();
    const size_t total_length = packet.datagram.size();
    set_addresses(ip, node);
    complement(ip, kIdentification);
    set_length_and_checksum(ip, total_length);
    set_ports(packet, node);
    if_touch_header23(packet, node.source.address);
}

[[gnu::flatten]] void if_rebuild_header23(nf_ifh& packet, const if_node& node) {
    if (packet.is_udp()) set_fragment_word(packet, 0);
    rebuild_headers(packet, node);
}

void if_touch_header23(nf_ifh& packet, uint32_t source) {
    const MutableBytes segment = packet.segment();
    InternetChecksum sum;
    sum.add_pseudo_header(source, packet.destination.address, packet.protocol, static_cast<uint16_t>(segment.size()));
    if (packet.protocol == kProtocolTcp) {
        set(segment, kTcpChecksum, 0);
        set(segment, kTcpChecksum, sum.add(segment).result());
    } else {
        set(segment, kUdpChecksum, 0);
        set(segment, kUdpChecksum, sum.add(segment).udp_result());
    }
}

void complement_checksums(nf_ifh& packet) {
    complement(packet.ip_header(), kIpChecksum);
    complement(packet.segment(), transport_checksum(packet));
}

}  // namespace gw::relay
