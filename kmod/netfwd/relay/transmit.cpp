#include "kmod/netfwd/relay/transmit.h"

#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/headers.h"
#include "kmod/netfwd/relay/monitor/capture.h"
#include "kmod/netfwd/relay/monitor/ipdump.h"
#include "kmod/netfwd/relay/output.h"
#include "kmod/netfwd/relay/security/esp.h"
#include "kmod/netfwd/relay/security/srtp.h"

namespace gw::relay {
namespace {

[[gnu::cold, gnu::noinline]] void log_transmission(const nf_ifh& packet) {
    gwk_printk("if_fwd_xmit: trace, (%s)%08x:%d -> (%s)%08x:%d\n", mac_text(packet.link.source).data(),
               packet.source.address, packet.source.port, mac_text(packet.link.destination).data(),
               packet.destination.address, packet.destination.port);
}

// A protected datagram is never split.
bool pass_protected(const nf_ifh& packet) {
    capture_point(packet, CapturePoint::kSentAfterCrypto);
    return !needs_splitting(packet);
}

// These two are false for a packet that must not leave, above all one that was to be protected and is not.
bool apply_esp(nf_ifh& packet) {
    if (packet.device != relay_head.net) return true;
    const int result = ipsec_out_process(packet);
    return result == 0 ? pass_protected(packet) : result == kNoEspAssociation;
}

bool apply_srtp(nf_ifh& packet, const if_node* node, const if_head* head) {
    if (head == nullptr || !head->has(kHeadSrtp | kHeadMulticast)) return true;
    if (const if_head* const next = if_head_target(packet.destination); next != nullptr && next->has(kHeadSrtp)) {
        return true;
    }

    const int result = srtp_out_process(packet);
    if (result == 0) return pass_protected(packet);
    if (result < 0 && node != nullptr && node->trace) gwk_printk("if_fwd_xmit: trace, error during srtp_out_process\n");
    return result > 0;
}

// Sends a copy with the node's addresses. The head decides about rewriting and protection.
[[gnu::flatten]] SendResult send_copy(const nf_ifh& packet, if_node& node, const MacAddress& source_mac,
                                      const if_head* head) {
    nf_ifh copy = copy_packet(packet);
    if (copy.buffer == nullptr) return kNoMemory;

    if (node.has(abi::NODE_MODE_SSRC_CNV)) if_convert_ssrc(copy, head, node);
    if (node.has(abi::NODE_MODE_TS_CNV)) if_update_timestamp(copy, head);
    if_rebuild_header23(copy, node);
    direct_to(copy, if_fwd_dev(node.device), node.destination_mac, source_mac);
    return if_fwd_xmit(copy, &node, head) ? kSent : kTransmitFailed;
}

SendResult send_proxy_copy(const nf_ifh& packet, if_node& node) {
    const gwk_netdev* const device = if_fwd_dev(node.device);
    return device == nullptr ? kNoDevice : send_copy(packet, node, device_mac(device), nullptr);
}

}  // namespace

SendResult if_forward_uc_packet(const nf_ifh& packet, if_node& node, const if_head* head) {
    return if_fwd_dev(node.device) == nullptr ? kNoDevice : send_copy(packet, node, node.source_mac, head);
}

SendResult if_fwd_udp_packet(const nf_ifh& packet, if_node& node) { return send_proxy_copy(packet, node); }
SendResult if_fwd_tcp_packet(const nf_ifh& packet, if_node& node) { return send_proxy_copy(packet, node); }

SendResult if_generate_mc_packet(const nf_ifh& packet, const Generator& generator, const if_head& head) {
    nf_ifh copy = copy_packet(packet);
    if (copy.buffer == nullptr) return kNoMemory;

    // The IP source stays. It is the DSP's, which sends from the board's address, as the generator does.
    if_touch_header23(copy, generator.source.address);
    direct_to(copy, relay_head.net, multicast_mac(copy.destination.address), generator.mac);
    return if_fwd_xmit(copy, nullptr, &head) ? kSent : kTransmitFailed;
}

SendResult if_forward_ip_packet(nf_ifh& packet, if_node& node) {
    gwk_netdev* const device = if_fwd_dev(node.device);
    if (device == nullptr || !make_writable(packet, kHeadroom, kTailroom)) {
        gwk_packet_free(packet.buffer);
        return device == nullptr ? kNoDevice : kNoMemory;
    }
    if_rebuild_header23(packet, node);
    gwk_packet_changed(packet.buffer);
    direct_to(packet, device, node.destination_mac, node.source_mac);
    return if_fwd_xmit(packet, &node, nullptr) ? kSent : kTransmitFailed;
}

bool if_fwd_xmit(nf_ifh& packet, if_node* node, const if_head* head) {
    ipdump_tx_bcr(packet);
    capture_point(packet, CapturePoint::kSentBeforeCrypto);
    if (!apply_esp(packet) || !apply_srtp(packet, node, head)) {
        gwk_packet_free(packet.buffer);
        return false;
    }

    if (node != nullptr && node->trace) log_transmission(packet);
    ipdump_tx_acr(packet);
    return output_packet(packet, node);
}

}  // namespace gw::relay
