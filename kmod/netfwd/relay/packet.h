// A packet on its way through the module: the kernel's buffer, and what its headers say.
//
// In both directions the buffer's data starts at the IP header. The link header is carried as a value, and is put in
// front only when the packet goes to a device.
#pragma once

#include "common/abi/netfwd.h"
#include "common/packet_headers.h"
#include "kmod/kernel/network.h"

namespace gw::relay {

struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
    [[nodiscard]] bool complete() const { return address != 0 && port != 0; }
};

constexpr Endpoint endpoint_of(const abi::SocketAddress& field) { return {field.address, field.port}; }
constexpr Endpoint endpoint_of(const abi::RelayAddress& field) { return {field.address, field.port}; }

// As the loads and stores of common/bytes.h. Through copy_bytes() each would be a call of memmove().
inline MacAddress load_mac(const uint8_t* at) {
    MacAddress mac;
    __builtin_memcpy(mac.data(), at, mac.size());
    return mac;
}
inline void store_mac(uint8_t* at, const MacAddress& mac) { __builtin_memcpy(at, mac.data(), mac.size()); }

inline void store_link_header(uint8_t* at, const EthernetHeader& link) {
    store_mac(at, link.destination);
    store_mac(at + GWK_MAC_LENGTH, link.source);
    store_be16(at + 2 * GWK_MAC_LENGTH, link.type);
}

// Where a packet was met. The hooks go by the kernel's numbers.
enum class Origin : uint8_t { kPreRouting = 0, kPostRouting = 4 };

// Room that every packet to be sent has around it: for the link header, and for what SRTP or ESP adds.
inline constexpr size_t kHeadroom = 16;
inline constexpr size_t kTailroom = 80;

struct nf_ifh {
    gwk_packet* buffer = nullptr;
    gwk_netdev* device = nullptr;  // it came in on, or is to leave by
    Origin hook = Origin::kPreRouting;
    bool reassembled = false;
    bool carries_events = false;  // queued telephone events replaced its voice, for every node it goes to
    EthernetHeader link{};        // zeros for one of the board's own packets

    // The rest is filled by nf_ifhupdate().
    MutableBytes datagram{};
    uint8_t protocol = 0;
    uint8_t ip_header_length = 0;
    uint8_t transport_header_length = 0;  // 0 when that header is cut: then there are no ports and no payload
    bool fragment = false;
    Endpoint source{};
    Endpoint destination{};

    [[nodiscard]] bool is_udp() const { return protocol == kProtocolUdp && transport_header_length != 0; }
    [[nodiscard]] bool is_tcp() const { return protocol == kProtocolTcp && transport_header_length != 0; }

    [[nodiscard]] MutableBytes ip_header() const { return datagram.first(ip_header_length); }
    // The transport header and the payload.
    [[nodiscard]] MutableBytes segment() const { return datagram.subspan(ip_header_length); }
    [[nodiscard]] MutableBytes payload() const {
        return transport_header_length == 0 ? MutableBytes{} : segment().subspan(transport_header_length);
    }
};

// Reads the headers again; needed after any step that changes the buffer. False when there is no IPv4 header. Every
// protocol but TCP is read as if it had a UDP header.
bool nf_ifhupdate(nf_ifh& packet);

// Whether this is a UDP header and exactly the payload that it announces.
[[nodiscard]] inline bool is_whole_udp(Bytes segment) {
    ByteReader in{segment};
    const auto header = UdpHeader::read(in);
    return header && header->length == segment.size();
}

// A packet from a hook may be shared, and must pass this before any of its bytes is changed.
[[nodiscard]] inline bool make_writable(nf_ifh& packet, size_t headroom = 0, size_t tailroom = 0) {
    if (!gwk_packet_make_writable(packet.buffer, headroom, tailroom)) return false;
    packet.datagram = {gwk_packet_data(packet.buffer), packet.datagram.size()};
    return true;
}

// A private copy in a new buffer, which is the caller's. Its `buffer` is null when there is no memory.
[[nodiscard]] nf_ifh copy_packet(const nf_ifh& packet);

// Cuts a writable UDP packet's payload by -`delta` bytes. The UDP checksum becomes "none".
void if_update_rxlen(nf_ifh& packet, int delta);

// The same for a packet to be sent, which may also grow: by bytes that the caller then fills. False when there is no
// room for them.
[[nodiscard]] bool if_update_txlen(nf_ifh& packet, int delta);

[[nodiscard]] inline MacAddress device_mac(const gwk_netdev* device) { return load_mac(gwk_netdev_mac(device)); }

}  // namespace gw::relay
