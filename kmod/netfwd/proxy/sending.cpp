#include "kmod/netfwd/proxy/sending.h"

#include <tuple>

#include "kmod/netfwd/relay/hooks.h"
#include "kmod/netfwd/relay/transmit.h"

namespace gw::proxy {

int consume(nf_ifh& packet) {
    gwk_packet_free(packet.buffer);
    return kTaken;
}

void send_copy(const nf_ifh& packet, Endpoint source, const Host& destination) {
    relay::if_node node = lan_node({source}, destination);
    std::ignore = packet.is_tcp() ? relay::if_fwd_tcp_packet(packet, node) : relay::if_fwd_udp_packet(packet, node);
}

HardwareAddress send_on(nf_ifh& packet, const Host& source, const Host& destination) {
    relay::if_node node = lan_node(source, destination);
    if (relay::if_forward_ip_packet(packet, node) != relay::kSent) return destination.mac;
    return {node.destination_mac_length, node.destination_mac};
}

}  // namespace gw::proxy
