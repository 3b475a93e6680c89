// RTP between the media clients and remote parties, through the media proxy's one address. Ports are never changed.
#include "kmod/netfwd/proxy/diagnostics/trace.h"
#include "kmod/netfwd/proxy/media/hardware_cache.h"
#include "kmod/netfwd/proxy/media/media_clients.h"
#include "kmod/netfwd/proxy/sending.h"
#include "kmod/netfwd/relay/hooks.h"
#include "kmod/netfwd/relay/transmit.h"

namespace gw::proxy {
namespace {

enum Refusal : int {
    kFromProxy = -1,
    kForOwnClient = -2,
    kFromTheClientItself = -3,
    kStopped = -99,
    kUnrelated = -100,
};

constexpr uint32_t kPacketsForEachTraceLine = 16;

bool is_media_address(uint32_t address) { return address == _proxy_medhd.own.endpoint.address; }

void count(const char* way, const prx_medcli& client, uint16_t port, const char* name, uint32_t& counter) {
    if (++counter % kPacketsForEachTraceLine != 1) return;
    trc_printf(kTraceMediaCounts, " --- %s: %08x-%d, %s=%u\n\r", way, client.host.endpoint.address, port, name,
               counter);
}

void count_received(const char* way, const prx_medcli& client, uint16_t port) {
    count(way, client, port, "rx", client.counters_of(port).rx);
}

void count_sent(const char* way, const prx_medcli& client, uint16_t port) {
    count(way, client, port, "tx", client.counters_of(port).tx);
}

void trace_packet(const char* side, const nf_ifh& packet) {
    trc_printf(kTraceMedia, "%s: (len=%zu), %08x-%d -> %08x-%d\n\r", side, packet.payload().size(),
               packet.source.address, packet.source.port, packet.destination.address, packet.destination.port);
}

void trace_node(const relay::if_node& node) {
    trc_printf(kTraceMedia, "medin_lp:%08x-%d -> %08x-%d\n\r", node.source.address, node.source.port,
               node.destination.address, node.destination.port);
}

const prx_medcli* addressed_client(const nf_ifh& packet) {
    return is_media_address(packet.destination.address) ? owner_of_media_port(packet.destination.port) : nullptr;
}

int from_client(nf_ifh& packet, const prx_medcli& sender) {
    trace_packet("med_cli", packet);
    count_sent("med_c", sender, packet.source.port);

    const Host source = _proxy_medhd.own.at_port(packet.source.port);
    const Endpoint destination = packet.destination;
    if (const prx_medcli* const receiver = addressed_client(packet)) {
        count_received("med_cc", *receiver, destination.port);
        if (is_media_address(receiver->host.endpoint.address)) return kForOwnClient;
        send_on(packet, source, receiver->host.at_port(destination.port));
    } else {
        send_on(packet, source, {destination, cached_mac(destination.address)});
    }
    return kTaken;
}

int from_remote_party(nf_ifh& packet) {
    const prx_medcli* const receiver = addressed_client(packet);
    if (receiver == nullptr) return kUnrelated;

    trace_packet("med_svr", packet);
    count_received("med_sc", *receiver, packet.destination.port);
    if (packet.source.address == receiver->host.endpoint.address) return kFromTheClientItself;
    send_on(packet, {packet.source, _proxy_medhd.own.mac}, receiver->host.at_port(packet.destination.port));
    return kTaken;
}

}  // namespace

int proxy_medin_udp(nf_ifh& packet) {
    if (!_proxy_medhd.running) return kStopped;
    if (is_media_address(packet.source.address)) return kFromProxy;

    const prx_medcli* const sender = media_client_at(packet.source);
    return sender != nullptr ? from_client(packet, *sender) : from_remote_party(packet);
}

bool proxy_medin_loop(const nf_ifh& packet, const relay::if_node& node) {
    const uint16_t port = node.destination.port;
    const prx_medcli* const receiver = owner_of_media_port(port);
    if (receiver == nullptr) return false;

    trace_node(node);
    relay::if_node to_client = lan_node({node.source, known_mac(node.source_mac)}, receiver->host.at_port(port));
    to_client.tos = node.tos;
    to_client.ttl = node.ttl;
    if (relay::if_forward_uc_packet(packet, to_client, nullptr) != relay::kSent) return true;

    count_received("medin_lcc", *receiver, port);
    if (const prx_medcli* const sender = media_client_at(node.source)) {
        count_sent("medin_lcc", *sender, node.source.port);
    }
    return true;
}

void proxy_medstat_loop(const relay::if_node& node) {
    const prx_medcli* const sender = media_client_at(node.source);
    if (sender == nullptr) return;
    trace_node(node);
    count_sent("medin_lcs", *sender, node.source.port);
}

}  // namespace gw::proxy
