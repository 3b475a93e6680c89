#include "kmod/netfwd/relay/output.h"

#include "kmod/netfwd/relay/headers.h"

namespace gw::relay {
namespace {

constexpr size_t kFragmentUnit = 8;
constexpr size_t kVlanTagRoom = 8;  // the tag, rounded up to a fragment unit
constexpr uint8_t kRoutingTosBits = 0x1E;

size_t longest_piece(const nf_ifh& packet) {
    const bool tagged = packet.reassembled && gwk_netdev_is_tagged(packet.device);
    return gwk_netdev_mtu(packet.device) - (tagged ? kVlanTagRoom : 0);
}

// Once learned, the next hop's MAC is kept for the life of the node.
[[gnu::cold]] gwk_route_result if_ip_transrt(const nf_ifh& packet, uint8_t* frame, if_node& node) {
    MacAddress next_hop{};
    const uint8_t tos = type_of_service(packet) & kRoutingTosBits;
    const gwk_route_result result = gwk_route(packet.buffer, packet.destination.address, tos, next_hop.data());
    if (result == GWK_ROUTE_RESOLVED) {
        node.destination_mac = next_hop;
        node.destination_mac_length = GWK_MAC_LENGTH;
        store_mac(frame, next_hop);
    }
    return result;
}

[[gnu::always_inline]] inline bool send_frame(const nf_ifh& packet, if_node* node) {
    uint8_t* const frame = gwk_packet_push(packet.buffer, EthernetHeader::kSize);
    store_link_header(frame, packet.link);

    if (node != nullptr && node->device == OutDevice::kNet && node->destination_mac_length != GWK_MAC_LENGTH) {
        const gwk_route_result route = if_ip_transrt(packet, frame, *node);
        if (route == GWK_ROUTE_QUEUED) return true;
        if (route != GWK_ROUTE_RESOLVED) {
            gwk_packet_free(packet.buffer);
            return false;
        }
    }
    return gwk_transmit(packet.buffer, packet.device) >= 0;
}

bool send_fragment(const nf_ifh& whole, size_t offset, size_t size, if_node* node) {
    const size_t length = whole.ip_header_length + size;
    nf_ifh piece = whole;
    piece.buffer = gwk_packet_alloc(kHeadroom, length);
    if (piece.buffer == nullptr) return false;

    piece.datagram = {gwk_packet_put(piece.buffer, length), length};
    ByteWriter{piece.datagram}.bytes(whole.ip_header()).bytes(whole.segment().subspan(offset, size));
    const bool more = offset + size < whole.segment().size();
    set_fragment_word(piece, static_cast<uint16_t>(offset / kFragmentUnit | (more ? Ipv4Header::kMoreFragments : 0)));
    finish_ip_header(piece);
    // An earlier piece may have taught the node its next hop.
    if (node != nullptr) piece.link.destination = node->destination_mac;
    return send_frame(piece, node);
}

// RFC 791 section 3.2. The transport header is finished, so UDP and TCP are split alike. Stops at the first failure.
[[gnu::cold]] bool send_in_fragments(const nf_ifh& whole, if_node* node) {
    const size_t room = longest_piece(whole);
    if (room < whole.ip_header_length + kFragmentUnit) return false;

    const size_t share = (room - whole.ip_header_length) / kFragmentUnit * kFragmentUnit;
    const size_t total = whole.segment().size();
    for (size_t offset = 0; offset < total; offset += share) {
        if (!send_fragment(whole, offset, total - offset < share ? total - offset : share, node)) return false;
    }
    return true;
}

}  // namespace

bool needs_splitting(const nf_ifh& packet) { return packet.datagram.size() > longest_piece(packet); }

bool output_packet(nf_ifh& packet, if_node* node) {
    if (!needs_splitting(packet)) return send_frame(packet, node);

    const bool sent = send_in_fragments(packet, node);
    gwk_packet_free(packet.buffer);
    return sent;
}

}  // namespace gw::relay
