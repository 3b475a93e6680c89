// Ethernet, ARP, IPv4 and UDP headers as typed values. Addresses and ports are in host order.
#pragma once

#include <optional>

#include "common/bytes.h"
#include "common/checksum.h"

namespace gw {

using MacAddress = std::array<uint8_t, 6>;
inline constexpr MacAddress kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline constexpr uint16_t kEtherTypeIpv4 = 0x0800;
inline constexpr uint16_t kEtherTypeArp = 0x0806;

inline constexpr uint8_t kProtocolIcmp = 1;
inline constexpr uint8_t kProtocolIgmp = 2;
inline constexpr uint8_t kProtocolTcp = 6;
inline constexpr uint8_t kProtocolUdp = 17;
inline constexpr uint8_t kProtocolEsp = 50;

constexpr uint32_t ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d;
}

constexpr bool is_multicast(uint32_t address) { return address >> 28 == 0xE; }

// RFC 1112 section 6.4.
constexpr MacAddress multicast_mac(uint32_t group) {
    MacAddress mac{0x01, 0x00};
    store_be32(&mac[2], 0x5E000000 | (group & 0x7FFFFF));
    return mac;
}

struct EthernetHeader {
    static constexpr size_t kSize = 14;

    MacAddress destination{};
    MacAddress source{};
    uint16_t type = 0;

    static constexpr std::optional<EthernetHeader> read(ByteReader& in) {
        const EthernetHeader header{in.array<6>(), in.array<6>(), in.be16()};
        if (!in.ok()) return std::nullopt;
        return header;
    }
    void write(ByteWriter& out) const { out.bytes(destination).bytes(source).be16(type); }
};

// ARP for IPv4 over Ethernet (RFC 826).
struct ArpPacket {
    static constexpr size_t kSize = 28;
    static constexpr uint16_t kRequest = 1;
    static constexpr uint16_t kReply = 2;

    uint16_t operation = 0;
    MacAddress sender_mac{};
    uint32_t sender_address = 0;
    MacAddress target_mac{};
    uint32_t target_address = 0;

    static constexpr std::optional<ArpPacket> read(ByteReader& in) {
        if (in.be16() != 1 || in.be16() != kEtherTypeIpv4 || in.u8() != 6 || in.u8() != 4) return std::nullopt;
        const ArpPacket packet{in.be16(), in.array<6>(), in.be32(), in.array<6>(), in.be32()};
        if (!in.ok()) return std::nullopt;
        return packet;
    }
    void write(ByteWriter& out) const {
        out.be16(1).be16(kEtherTypeIpv4).u8(6).u8(4).be16(operation);
        out.bytes(sender_mac).be32(sender_address).bytes(target_mac).be32(target_address);
    }
};

struct Ipv4Header {
    static constexpr size_t kSize = 20;  // without options
    static constexpr size_t kChecksumOffset = 10;
    static constexpr uint16_t kMoreFragments = 0x2000;
    static constexpr uint16_t kOffsetMask = 0x1FFF;

    uint8_t header_length = kSize;
    uint8_t tos = 0;
    uint16_t total_length = 0;
    uint16_t identification = 0;
    uint16_t fragment = 0;  // flags, and the offset in units of 8 bytes
    uint8_t ttl = 0;
    uint8_t protocol = 0;
    uint32_t source = 0;
    uint32_t destination = 0;

    [[nodiscard]] constexpr bool is_fragment() const { return (fragment & (kMoreFragments | kOffsetMask)) != 0; }

    // Leaves the reader behind the options. Neither the checksum nor total_length is checked.
    static constexpr std::optional<Ipv4Header> read(ByteReader& in) {
        const uint8_t first = in.u8();
        Ipv4Header header{
            static_cast<uint8_t>((first & 0x0F) * 4), in.u8(), in.be16(), in.be16(), in.be16(), in.u8(), in.u8()};
        in.skip(2);
        header.source = in.be32();
        header.destination = in.be32();
        if (first >> 4 != 4 || header.header_length < kSize) return std::nullopt;
        in.skip(header.header_length - kSize);
        if (!in.ok()) return std::nullopt;
        return header;
    }

    // Writes a header without options, with its checksum.
    void write(ByteWriter& out) const {
        const MutableBytes place = out.reserve(kSize);
        if (place.empty()) return;
        ByteWriter fields{place};
        fields.u8(0x45).u8(tos).be16(total_length).be16(identification).be16(fragment).u8(ttl).u8(protocol);
        fields.be16(0).be32(source).be32(destination);
        store_be16(&place[kChecksumOffset], internet_checksum(place));
    }
};

struct UdpHeader {
    static constexpr size_t kSize = 8;

    uint16_t source_port = 0;
    uint16_t destination_port = 0;
    uint16_t length = 0;
    uint16_t checksum = 0;

    static constexpr std::optional<UdpHeader> read(ByteReader& in) {
        const UdpHeader header{in.be16(), in.be16(), in.be16(), in.be16()};
        if (!in.ok()) return std::nullopt;
        return header;
    }
    void write(ByteWriter& out) const { out.be16(source_port).be16(destination_port).be16(length).be16(checksum); }

    // The checksum of a datagram with this header's ports and length.
    [[nodiscard]] uint16_t checksum_for(uint32_t source, uint32_t destination, Bytes payload) const {
        std::array<uint8_t, kSize> header{};
        ByteWriter{header}.be16(source_port).be16(destination_port).be16(length);
        InternetChecksum sum;
        return sum.add_pseudo_header(source, destination, kProtocolUdp, length).add(header).add(payload).udp_result();
    }
};

}  // namespace gw
