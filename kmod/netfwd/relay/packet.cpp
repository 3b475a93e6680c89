#include "kmod/netfwd/relay/packet.h"

#include "kmod/netfwd/relay/headers.h"

namespace gw::relay {
namespace {

constexpr size_t kTcpMinimumHeader = 20;
constexpr size_t kTcpDataOffset = 12;

// 0 when the segment does not hold the whole header.
size_t transport_header_length(uint8_t protocol, Bytes segment) {
    if (protocol != kProtocolTcp) return segment.size() < UdpHeader::kSize ? 0 : UdpHeader::kSize;
    if (segment.size() < kTcpMinimumHeader) return 0;

    const size_t length = (segment[kTcpDataOffset] >> 4) * 4;
    return length < kTcpMinimumHeader || length > segment.size() ? 0 : length;
}

void store_new_length(nf_ifh& packet) {
    packet.datagram = {gwk_packet_data(packet.buffer), gwk_packet_length(packet.buffer)};
    set_udp_length(packet);
    clear_udp_checksum(packet);
    finish_ip_header(packet);
}

}  // namespace

bool nf_ifhupdate(nf_ifh& packet) {
    packet.datagram = {gwk_packet_data(packet.buffer), gwk_packet_length(packet.buffer)};
    // With this known, the compiler drops the reader's check of each field.
    if (packet.datagram.size() < Ipv4Header::kSize) return false;
    ByteReader in{packet.datagram};
    const auto ip = Ipv4Header::read(in);
    if (!ip) return false;

    packet.protocol = ip->protocol;
    packet.ip_header_length = ip->header_length;
    packet.fragment = ip->is_fragment();
    packet.source = {ip->source, 0};
    packet.destination = {ip->destination, 0};

    const bool later_fragment = (ip->fragment & Ipv4Header::kOffsetMask) != 0;
    packet.transport_header_length = later_fragment ? 0 : transport_header_length(ip->protocol, in.rest());
    if (packet.transport_header_length != 0) {
        packet.source.port = in.be16();
        packet.destination.port = in.be16();
    }
    return true;
}

nf_ifh copy_packet(const nf_ifh& packet) {
    const size_t size = packet.datagram.size();
    nf_ifh copy = packet;
    copy.buffer = gwk_packet_alloc(kHeadroom, size + kTailroom);
    if (copy.buffer != nullptr) {
        copy.datagram = {gwk_packet_put(copy.buffer, size), size};
        copy_bytes(copy.datagram, packet.datagram);
    }
    return copy;
}

void if_update_rxlen(nf_ifh& packet, int delta) {
    gwk_packet_trim(packet.buffer, packet.datagram.size() + delta);
    store_new_length(packet);
    gwk_packet_changed(packet.buffer);
}

bool if_update_txlen(nf_ifh& packet, int delta) {
    if (delta == 0) return true;

    const size_t length = packet.datagram.size() + delta;
    if (delta < 0) {
        gwk_packet_trim(packet.buffer, length);
    } else {
        if (static_cast<size_t>(delta) > gwk_packet_tailroom(packet.buffer) || length > UINT16_MAX) return false;
        gwk_packet_put(packet.buffer, delta);
    }
    store_new_length(packet);
    return true;
}

}  // namespace gw::relay
