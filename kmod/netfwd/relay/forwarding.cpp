#include "kmod/netfwd/relay/forwarding.h"

#include "kmod/netfwd/relay/headers.h"
#include "kmod/netfwd/relay/rtp/rtp_header.h"
#include "kmod/netfwd/relay/security/srtp.h"
#include "kmod/netfwd/relay/transmit.h"

namespace gw::relay {
namespace {

enum ForwardFailure : int {
    kNoChainedNodes = -1,
    kUnusableNode = -2,
    kNoChainedHead = -100,
    kSrtpRefused = -101,
    kEventConsumed = -102,
    kSsrcRefused = -103,
};

// A call between two of the board's channels takes one hop. The limit ends a cycle of nodes.
constexpr unsigned kMostHops = 4;

// How a packet came to a node.
struct Path {
    Cast cast;
    const if_head* head;
    unsigned hops;

    [[nodiscard]] Path next_hop() const { return {cast, head, hops + 1}; }
};

int forward(nf_ifh& packet, if_node& node, const Path& path);

void insert_queued_events(nf_ifh& packet, if_head* source_head) {
    if (source_head != nullptr && source_head->event_sender.on) rfc2833_out_process(source_head->event_sender, packet);
}

// On a chained hop only the fixed SSRC counts, not the lock or the discard list.
bool passes_ssrc_filter(const nf_ifh& packet, if_head& chained) {
    if (!chained.has(kHeadSsrcFilter) || if_filter_ssrc(packet, chained) == 0) return true;
    ++chained.counters.drop_ssrc;
    return false;
}

// Gives the last node's result.
int forward_to_nodes(nf_ifh& packet, const if_head& chained, const Path& path) {
    int result = kNoChainedNodes;
    for (if_node& node : chained.nodes) result = forward(packet, node, path.next_hop());
    return result;
}

// The packet is treated as if it had left from the node's source and arrived at its destination.
int forward_through_chained_head(nf_ifh& packet, const if_node& node, const Path& path) {
    if_head* const chained = if_head_target(node.destination);
    if (chained == nullptr) return kNoChainedHead;
    if_head* const source_head = if_head_target(node.source);
    ++chained->counters.rx;
    if (source_head != nullptr) ++source_head->counters.tx;

    const bool inside_boundary = path.head != nullptr && !path.head->has(kHeadSrtp);
    if (inside_boundary && srtp_in_process(packet, chained, node.destination) < 0) {
        ++chained->counters.drop_cr;
        return kSrtpRefused;
    }
    insert_queued_events(packet, source_head);
    EventReceiver& receiver = chained->event_receiver;
    if (receiver.listens_to(node.source) && rfc2833_in_process(receiver, packet.payload()) >= 0) return kEventConsumed;
    if (!passes_ssrc_filter(packet, *chained)) return kSsrcRefused;
    return forward_to_nodes(packet, *chained, path);
}

// The board does not hear its own multicast, so its own listeners to the group are served here.
void if_mcloop_packet(nf_ifh& packet, const if_node& sender, const Path& path) {
    const Endpoint group = sender.destination;
    if (path.head == nullptr) return;
    if (group.address == path.head->local.address || group.port == path.head->local.port) return;
    if_head* const listeners = if_head_target(group);
    if (listeners == nullptr) return;

    ++listeners->counters.rx;
    for (if_node& node : listeners->nodes) {
        // The node's SSRC must hold for the filters of whatever it is chained to, so it goes into the packet itself.
        const bool converts = node.has(abi::NODE_MODE_SSRC_CNV) && !listeners->has(kHeadRtcp);
        const auto own_ssrc = converts ? read_ssrc(packet.payload(), false) : std::nullopt;
        if (own_ssrc) store_be32(&packet.payload()[RtpHeader::kSsrcOffset], node.ssrc);
        forward(packet, node, {Cast::kUnicast, listeners, path.hops + 1});
        if (own_ssrc) store_be32(&packet.payload()[RtpHeader::kSsrcOffset], *own_ssrc);
    }
}

int send_by_node(nf_ifh& packet, if_node& node, const Path& path) {
    if_head* const source_head = if_head_target(node.source);
    const bool to_group = is_multicast(node.destination.address);
    if (path.cast == Cast::kUnicast) {
        if (to_group) if_mcloop_packet(packet, node, path);
        insert_queued_events(packet, source_head);
    }

    const SendResult result = if_forward_uc_packet(packet, node, path.head);
    ++(result == kSent ? node.sent : node.failed);
    if (result == kSent && source_head != nullptr) ++source_head->counters.tx;

    if (path.cast == Cast::kMulticast && to_group) if_mcloop_packet(packet, node, path);
    return result;
}

int forward(nf_ifh& packet, if_node& node, const Path& path) {
    if (node.device != OutDevice::kNet && node.device != OutDevice::kDsp) return kUnusableNode;
    if (path.hops > kMostHops) return kNoChainedHead;

    if (node.is_local()) {
        if (node.device == OutDevice::kNet) return forward_through_chained_head(packet, node, path);
        if (if_head* const chained = if_head_target(node.destination)) {
            if (!passes_ssrc_filter(packet, *chained)) return kSsrcRefused;
            forward_to_nodes(packet, *chained, path);
        }
    }
    return send_by_node(packet, node, path);
}

}  // namespace

int if_forward_packet(Cast cast, nf_ifh& packet, if_node& node, const if_head* head) {
    return forward(packet, node, {cast, head, 0});
}

void if_loopback_uc_relayed(nf_ifh& packet, const if_node& node) {
    readdress(packet, node);
    if_loopback_uc_no_relayed(packet);
}

void if_loopback_uc_no_relayed(nf_ifh& packet) {
    const uint32_t source = packet.source.address;
    set_source_address(packet, (source & 0xFF) <= 1 ? source + 1 : source - 1);
    clear_udp_checksum(packet);
    finish_ip_header(packet);
    gwk_packet_changed(packet.buffer);
}

void if_loopback_mc_relayed(nf_ifh& packet) {
    packet.link = {multicast_mac(packet.destination.address), {}, kEtherTypeIpv4};
    if (uint8_t* const header = gwk_packet_link_header(packet.buffer)) store_link_header(header, packet.link);
    if_loopback_uc_no_relayed(packet);
}

}  // namespace gw::relay
