#include "kmod/netfwd/relay/packet_hooks.h"

#include "kmod/netfwd/relay/forwarding.h"
#include "kmod/netfwd/relay/hooks.h"
#include "kmod/netfwd/relay/monitor/capture.h"
#include "kmod/netfwd/relay/monitor/ipblock.h"
#include "kmod/netfwd/relay/monitor/ipdump.h"
#include "kmod/netfwd/relay/monitor/profiling.h"
#include "kmod/netfwd/relay/security/esp.h"
#include "kmod/netfwd/relay/security/srtp.h"
#include "kmod/netfwd/relay/transmit.h"

namespace gw::relay {
namespace {

gwk_verdict drop(if_head& head, uint32_t& reason) {
    ++reason;
    ++head.counters.drop;
    return GWK_DROP;
}

// The DSP's media comes in on the LAN device too, and is not the filter's business.
bool is_blocked(const nf_ifh& packet) {
    if (packet.device != relay_head.net || !ipblock_has_rules(packet.protocol)) return false;
    if (packet.is_udp() && if_head_targettdm(packet.destination)) return false;
    return ipblock_proc_rx(packet);
}

bool may_be_relayed(const nf_ifh& packet) {
    return packet.is_udp() && packet.source.port != 0 && packet.destination.port != 0 &&
           (packet.device == relay_head.net || packet.device == relay_head.loopback);
}

bool passes_source_lock(const if_head& head, Endpoint source) {
    const Endpoint lock = head.source_lock;
    return !head.has(kHeadSourceLock) ||
           (source.address == lock.address && (lock.port == 0 || source.port == lock.port));
}

void learn_remote(if_head& head, Endpoint source) {
    if (head.has(kHeadLearn) && head.remote.endpoint != source) head.remote = {source, true};
}

// The IP stack gets the packet too.
gwk_verdict relay_multicast(nf_ifh& packet, if_head& head) {
    bool forwarded = false;
    for (if_node& node : head.nodes) forwarded |= if_forward_packet(Cast::kMulticast, packet, node, &head) == 0;
    if (!forwarded) ++head.counters.drop;

    for (const Generator& generator : head.generators) {
        if (if_generate_mc_packet(packet, generator, head) == kSent) ++head.counters.mc_gen;
    }
    if (head.has(kHeadMulticastLoop) && packet.device == relay_head.net) if_loopback_mc_relayed(packet);
    return GWK_ACCEPT;
}

// The nodes get copies, so the packet itself is dropped unless one of them leads to the IP stack.
gwk_verdict serve_nodes(nf_ifh& packet, if_head& head) {
    bool forwarded = false;
    for (if_node& node : head.nodes) {
        if (if_forward_check_loop(node)) {
            if (proxy::proxy_medin_loop(packet, node)) {
                forwarded = true;
                break;
            }
            if_loopback_uc_relayed(packet, node);
            return GWK_ACCEPT;
        }
        if (if_forward_packet(Cast::kUnicast, packet, node, &head) != 0) continue;
        forwarded = true;
        if (proxy::proxy_running) proxy::proxy_medstat_loop(node);
    }
    if (!forwarded) ++head.counters.drop;

    const if_node* const loop = if_get_uc_loop(head);
    if (loop == nullptr) return GWK_DROP;
    if_loopback_uc_relayed(packet, *loop);
    return GWK_ACCEPT;
}

gwk_verdict relay_unicast(nf_ifh& packet, if_head& head) {
    EventReceiver& receiver = head.event_receiver;
    if (receiver.listens_to(packet.source) && rfc2833_in_process(receiver, packet.payload()) > 0) return GWK_DROP;
    if (head.has(kHeadChecksSsrc) && if_filter_ssrc(packet, head) != 0) return drop(head, head.counters.drop_ssrc);
    learn_remote(head, packet.source);
    return serve_nodes(packet, head);
}

// `head` is that of the packet's destination.
gwk_verdict relay(nf_ifh& packet, if_head* head) {
    if (head == nullptr) {
        // From a relay address to one that the relay does not serve.
        if (if_head_target(packet.source) != nullptr && make_writable(packet)) if_loopback_uc_no_relayed(packet);
        return GWK_ACCEPT;
    }
    if (!passes_source_lock(*head, packet.source)) return drop(*head, head->counters.drop_ip);

    ++head->counters.rx;
    return is_multicast(packet.destination.address) ? relay_multicast(packet, *head) : relay_unicast(packet, *head);
}

bool remove_protection(nf_ifh& packet, const if_head& head) {
    return ipsec_in_process(packet) >= 0 && srtp_in_process(packet, &head, packet.destination) >= 0;
}

// These two give the result of a packet handler of the proxy.
int offer_received(nf_ifh& packet) {
    if (packet.is_tcp()) return proxy::proxy_signal_tcp(packet);
    if (!packet.is_udp()) return proxy::kDeclined;
    const int result = proxy::proxy_medin_udp(packet);
    return result >= 0 ? result : proxy::proxy_signal_udp(packet);
}

int offer_sent(nf_ifh& packet) {
    if (packet.fragment || (!packet.is_udp() && !packet.is_tcp())) return proxy::kDeclined;
    const int result = packet.is_udp() ? proxy::proxy_signal_udp(packet) : proxy::proxy_signal_tcp(packet);
    return result >= 0 ? result : proxy::proxy_signal_forward(packet);
}

gwk_verdict verdict_of(int proxy_result) { return proxy_result == proxy::kTaken ? GWK_STOLEN : GWK_ACCEPT; }

gwk_verdict receive(nf_ifh& packet) {
    ipdump_rx_bcr(packet);
    if (is_blocked(packet)) return GWK_DROP;
    if (packet.is_udp()) capture_point(packet, CapturePoint::kReceivedBeforeCrypto);
    if (proxy::proxy_running) {
        if (const int result = offer_received(packet); result >= 0) return verdict_of(result);
    }

    if_head* head = may_be_relayed(packet) ? if_head_target(packet.destination) : nullptr;
    if (head != nullptr) {
        if (!make_writable(packet)) return drop(*head, head->counters.rx);
        if (head->trace.on) if_save_rtptrace(packet, *head);
        if (!remove_protection(packet, *head)) {
            ++head->counters.rx;
            return drop(*head, head->counters.drop_cr);
        }
        // What ESP has carried may be for another port.
        if (packet.destination != head->local) head = if_head_target(packet.destination);
    }

    ipdump_rx_acr(packet);
    if (packet.is_udp()) capture_point(packet, CapturePoint::kReceivedAfterCrypto);
    return may_be_relayed(packet) ? relay(packet, head) : GWK_ACCEPT;
}

void read_link_header(nf_ifh& packet) {
    const uint8_t* const header = gwk_packet_link_header(packet.buffer);
    if (header == nullptr) return;

    packet.link.destination = load_mac(header);
    packet.link.source = load_mac(header + GWK_MAC_LENGTH);
    packet.link.type = load_be16(header + 2 * GWK_MAC_LENGTH);
}

}  // namespace

gwk_verdict if_prerouting_fn(gwk_packet* buffer, gwk_netdev* device) {
    const kernel::PacketLock lock;
    const ProfiledSection profiled;

    nf_ifh packet{.buffer = buffer, .device = device, .hook = Origin::kPreRouting};
    read_link_header(packet);
    if (!nf_ifhupdate(packet)) return GWK_ACCEPT;
    if (packet.fragment) {
        if (!gwk_reassemble(buffer)) return GWK_STOLEN;
        packet.reassembled = true;
        if (!nf_ifhupdate(packet)) return GWK_DROP;
    }
    return receive(packet);
}

gwk_verdict if_postrouting_fn(gwk_packet* buffer, gwk_netdev* device) {
    const kernel::PacketLock lock;
    const ProfiledSection profiled;

    nf_ifh packet{.buffer = buffer, .device = device, .hook = Origin::kPostRouting};
    if (!nf_ifhupdate(packet)) return GWK_ACCEPT;
    ipdump_tx_bcr(packet);
    return verdict_of(offer_sent(packet));
}

}  // namespace gw::relay
