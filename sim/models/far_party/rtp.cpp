/*
 * Converts RTP packets to bytes and back. Encoding writes the fixed header and the payload;
 * decoding also steps over the optional header parts, and gives none if the bytes run out or the
 * version is not 2.
 */
#include "sim/models/far_party/rtp.h"

namespace gw::sim::far_party {
namespace {

constexpr size_t kHeaderSize = 12;

constexpr uint8_t kVersionMask = 0xC0;
constexpr uint8_t kVersion2 = 0x80;
constexpr uint8_t kPadding = 0x20;
constexpr uint8_t kExtension = 0x10;
constexpr uint8_t kSourceCountMask = 0x0F;
constexpr uint8_t kMarker = 0x80;

}  // namespace

Octets encode(const RtpPacket& packet) {
    Octets datagram(kHeaderSize + packet.payload.size());
    ByteWriter out{datagram};
    out.u8(kVersion2).u8(packet.marker ? packet.payload_type | kMarker : packet.payload_type);
    out.be16(packet.sequence).be32(packet.timestamp).be32(packet.ssrc).bytes(packet.payload);
    return datagram;
}

std::optional<RtpPacket> decode(Bytes datagram) {
    ByteReader in{datagram};
    const uint8_t first = in.u8();
    const uint8_t second = in.u8();
    // Braces evaluate their members from left to right, which reads these fields in wire order.
    RtpPacket packet{(second & kMarker) != 0, static_cast<uint8_t>(second & ~kMarker), in.be16(), in.be32(), in.be32()};

    in.skip(size_t{4} * (first & kSourceCountMask));
    if ((first & kExtension) != 0) {
        in.skip(2);
        // The extension's length counts 32-bit words after its own four bytes: a length of 2 skips
        // 8 more.
        in.skip(size_t{4} * in.be16());
    }
    if (!in.ok() || (first & kVersionMask) != kVersion2) return std::nullopt;

    // The last padding byte counts itself too: with 164 bytes remaining and a count of 4, the
    // payload is 160.
    const size_t padding = (first & kPadding) != 0 ? datagram.back() : 0;
    if (padding > in.remaining()) return std::nullopt;
    const Bytes payload = in.bytes(in.remaining() - padding);
    packet.payload.assign(payload.begin(), payload.end());
    return packet;
}

}  // namespace gw::sim::far_party
