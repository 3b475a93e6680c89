// Packets for netfwd, and the records with which gwmain sets up its calls: for tests, fuzzers and benchmarks.
#pragma once

#include "common/abi/netfwd.h"
#include "sim/kernel/network.h"
#include "sim/kernel/syscalls.h"
#include "tests/support/bytes.h"

namespace gw::test {

inline constexpr uint32_t kBoardAddress = ipv4(10, 10, 10, 253);
inline constexpr uint32_t kRelayAddress = ipv4(16, 0, 0, 1);
inline constexpr uint32_t kPeerAddress = ipv4(10, 10, 10, 2);
inline constexpr MacAddress kBoardMac{2, 0, 0, 0, 0, 5};
inline constexpr MacAddress kPeerMac{2, 0, 0, 0, 0, 2};

struct Place {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Place&) const = default;
};

// Stream n's RTP ports: the DSP sends to the first, the far party to the second. A head's descriptor is its port.
constexpr Place dsp_side(unsigned stream = 0) { return {kRelayAddress, static_cast<uint16_t>(50000 + 2 * stream)}; }
constexpr Place lan_side(unsigned stream = 0) { return {kBoardAddress, static_cast<uint16_t>(8002 + 2 * stream)}; }
inline constexpr Place kPeer{kPeerAddress, 4000};

// ---- Packets

inline Buffer ip_datagram(Ipv4Header header, Bytes segment) {
    // Only the total length is set here, from the size of the segment; the other fields go out as
    // the caller gave them.
    Buffer datagram(Ipv4Header::kSize + segment.size());
    header.total_length = static_cast<uint16_t>(datagram.size());
    ByteWriter out{datagram};
    header.write(out);
    out.bytes(segment);
    return datagram;
}

// With identification 0x1234, "don't fragment" and TTL 64.
inline Buffer ip_datagram(uint32_t from, uint32_t to, uint8_t protocol, Bytes segment) {
    return ip_datagram({.identification = 0x1234,
                        .fragment = 0x4000,
                        .ttl = 64,
                        .protocol = protocol,
                        .source = from,
                        .destination = to},
                       segment);
}

inline Buffer udp_segment(Place from, Place to, Bytes payload) {
    Buffer segment(UdpHeader::kSize + payload.size());
    // The length is filled in before checksum_for() is called on the header. The checksum also
    // covers both addresses, so the segment has to travel in a datagram between the same two
    // places, as udp_datagram() ensures.
    UdpHeader header{from.port, to.port, static_cast<uint16_t>(segment.size())};
    header.checksum = header.checksum_for(from.address, to.address, payload);
    ByteWriter out{segment};
    header.write(out);
    out.bytes(payload);
    return segment;
}

inline Buffer udp_datagram(Place from, Place to, Bytes payload) {
    return ip_datagram(from.address, to.address, kProtocolUdp, udp_segment(from, to, payload));
}

inline Buffer ethernet_frame(const EthernetHeader& header, Bytes data) {
    Buffer frame(EthernetHeader::kSize + data.size());
    ByteWriter out{frame};
    header.write(out);
    out.bytes(data);
    return frame;
}

// From the peer's MAC to the board's.
inline Buffer ip_frame(Bytes datagram) { return ethernet_frame({kBoardMac, kPeerMac, kEtherTypeIpv4}, datagram); }

// Always goes to the broadcast address, with the ARP sender as the Ethernet source, whatever the
// packet itself asks or answers.
inline Buffer arp_frame(const ArpPacket& arp) {
    Buffer data(ArpPacket::kSize);
    ByteWriter out{data};
    arp.write(out);
    return ethernet_frame({kBroadcastMac, arp.sender_mac, kEtherTypeArp}, data);
}

// 20 ms of A-law, 172 bytes in all.
inline Buffer rtp_packet(uint16_t sequence = 1, uint32_t ssrc = 0x11223344) {
    // The 172 bytes are an RTP header of 12 and 160 samples of one byte. The timestamp follows
    // from the sequence number, so packets 1 and 2 carry 160 and 320, as in an unbroken stream.
    Buffer packet(172);
    ByteWriter out{packet};
    out.u8(0x80).u8(8).be16(sequence).be32(sequence * 160).be32(ssrc);
    while (out.room() != 0) out.u8(static_cast<uint8_t>(out.size()));
    return packet;
}

// ---- Commands

template <typename Record>
long netfwd_query(unsigned command, Record& record) {
    // The record is passed as writable memory, so whatever the ioctl writes back lands in the
    // caller's object.
    return sim::kernel::ioctl(abi::kNetfwdMajor, command, mutable_bytes_of(record));
}

// Takes the record by value, so a temporary will do, and anything written back is lost with the
// copy. Use netfwd_query() where the result matters.
template <typename Record>
long netfwd_command(unsigned command, Record record) {
    return netfwd_query(command, record);
}

// Without a MAC the hardware length is 0 and its bytes are zero; with one the length is 6.
constexpr abi::RelayAddress relay_address(Place place, std::optional<MacAddress> mac = std::nullopt) {
    return {.address = place.address,
            .port = place.port,
            .hardware = {static_cast<uint8_t>(mac ? 6 : 0), mac.value_or(MacAddress{})}};
}

constexpr abi::relay_portmap_req<2> port_map(unsigned streams) {
    const auto range = [streams](Place first) {
        // Each stream takes two ports, and the last port belongs to the range: two streams give
        // 50000 to 50003 on the DSP side and 8002 to 8005 on the LAN side. With 0 streams a range
        // would end before it begins.
        return abi::relay_portmap_entry{0, first.address, first.port,
                                        static_cast<uint16_t>(first.port + 2 * streams - 1)};
    };
    return {.entries = {range(dsp_side()), range(lan_side())}};
}

// Serves both sides of a stream; the hardware address is kRelayMac for either.
constexpr abi::relay_add_req head_at(Place local, uint32_t type = abi::RELAY_TYPE_SRTP, uint32_t ssrc = 0) {
    return {local.port, type, relay_address(local, sim::kernel::kRelayMac), ssrc};
}

// Hangs on the head that the DSP sends to: stream 0 comes in at port 50000 and leaves from the
// board's port 8002 for the peer's port 4000. Passing std::nullopt as the MAC leaves the
// destination without a hardware address.
constexpr abi::relay_node_req transmit_node(unsigned stream = 0, Place remote = kPeer,
                                            std::optional<MacAddress> mac = kPeerMac) {
    return {.descriptor = dsp_side(stream).port,
            .source = relay_address(lan_side(stream), kBoardMac),
            .destination = relay_address(remote, mac),
            .tos = 0xB8,
            .ttl = 128,
            .device = abi::NODE_DEV_NET};
}

// The opposite direction: what reaches the head at LAN port 8002 goes on to the DSP device, with
// the relay's port 50000 as its source.
constexpr abi::relay_node_req receive_node(unsigned stream = 0) {
    return {.descriptor = lan_side(stream).port,
            .source = relay_address(dsp_side(stream), sim::kernel::kRelayMac),
            .destination = relay_address(lan_side(stream), kBoardMac),
            .tos = 0xB8,
            .ttl = 128,
            .device = abi::NODE_DEV_DSP};
}

// The port map, and both RTP heads of each stream.
[[nodiscard]] inline bool create_heads(unsigned streams) {
    // With &= the remaining commands are still issued after one has failed, and the result is true
    // only if all of them returned 0. The nodes above refer to these heads by descriptor, so the
    // heads are created first.
    bool done = netfwd_command(abi::IOCTL_SET_PORTMAP, port_map(streams)) == 0;
    for (unsigned stream = 0; stream < streams; ++stream) {
        done &= netfwd_command(abi::IOCTL_ADD_RELAY, head_at(dsp_side(stream))) == 0;
        done &= netfwd_command(abi::IOCTL_ADD_RELAY, head_at(lan_side(stream))) == 0;
    }
    return done;
}

}  // namespace gw::test
