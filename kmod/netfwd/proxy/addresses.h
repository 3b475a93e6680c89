// Hosts as the proxy knows them, and the relay nodes by which it sends to them.
#pragma once

#include "common/abi/netfwd_proxy.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::proxy {

using abi::HardwareAddress;
using abi::PortBounds;
using relay::Endpoint;
using relay::List;
using relay::nf_ifh;

struct Host {
    Endpoint endpoint{};
    HardwareAddress mac{};  // when it is not known, the kernel's routing finds the next hop

    [[nodiscard]] Host at_port(uint16_t port) const { return {{endpoint.address, port}, mac}; }
};

constexpr HardwareAddress known_mac(const MacAddress& mac) { return {GWK_MAC_LENGTH, mac}; }

constexpr Host host_of(const abi::RelayAddress& field) {
    const HardwareAddress& mac = field.hardware;
    return {relay::endpoint_of(field), mac.length < GWK_MAC_LENGTH ? mac : known_mac(mac.bytes)};
}

// The board's own packets have no link header yet.
inline Host sender_of(const nf_ifh& packet) {
    const bool own = packet.hook == relay::Origin::kPostRouting;
    return {packet.source, known_mac(own ? relay::device_mac(relay::relay_head.net) : packet.link.source)};
}

// It keeps the packet's TOS and TTL.
inline relay::if_node lan_node(const Host& source, const Host& destination) {
    return {.device = relay::OutDevice::kNet,
            .source = source.endpoint,
            .source_mac = source.mac.bytes,
            .destination = destination.endpoint,
            .destination_mac = destination.mac.bytes,
            .destination_mac_length = destination.mac.length};
}

// Only a command may say "any" with 0. What a packet says is compared as it stands.
constexpr bool matches_or_any(uint32_t wanted, uint32_t value) { return wanted == 0 || wanted == value; }

}  // namespace gw::proxy
