/*
 * Builds the frames that the DSP sends and takes apart those that it receives. make_frame() joins
 * the headers and the payload first, then writes the fields that depend on the whole.
 * parse_frame() checks a frame from the outside in and yields the UDP payload, which parse_rtp()
 * can split further. Both parsers return views into the caller's octets, which must outlive the
 * results.
 */
#include "sim/models/dsp/packets.h"

namespace gw::sim::dsp {
namespace {

constexpr size_t kAddressesSize = 12;
constexpr uint16_t kTagType = 0x8100;
constexpr uint16_t kIpv4Type = 0x0800;
constexpr size_t kIpHeaderSize = 20;
constexpr size_t kUdpHeaderSize = 8;
constexpr uint8_t kUdp = 17;

// RFC 1071. Over data that holds its own checksum the result is 0.
uint16_t checksum(Bytes data, uint32_t sum = 0) {
    // An odd last octet counts as the high half of a word, as if a zero followed it.
    for (size_t i = 0; i < data.size(); ++i) sum += i % 2 == 0 ? data[i] << 8 : data[i];
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

uint16_t udp_checksum(Bytes ip_header, Bytes udp) {
    // Complementing again undoes the end of checksum() and leaves the plain sum of both addresses,
    // to which the rest of the pseudo-header is added.
    const auto addresses = static_cast<uint16_t>(~checksum(ip_header.subspan(12, 8)));
    return checksum(udp, static_cast<uint32_t>(addresses + kUdp + udp.size()));
}

}  // namespace

bool is_tagged(Bytes frame) {
    return frame.size() >= kAddressesSize + 2 && load_be16(&frame[kAddressesSize]) == kTagType;
}

std::optional<Octets> parse_ethernet_header(const Command& command) {
    Octets header = command.octets(1);
    // The header has 14 octets, or 18 with a tag; what the command holds beyond that is cut off.
    const size_t size = kAddressesSize + (is_tagged(header) ? 6 : 2);
    if (header.size() < size) return std::nullopt;
    header.resize(size);
    return header;
}

Octets make_frame(Bytes ethernet_header, Bytes ip_udp_header, uint16_t identification, Bytes payload) {
    Octets frame(ethernet_header.size() + kIpUdpHeaderSize + payload.size());
    ByteWriter{frame}.bytes(ethernet_header).bytes(ip_udp_header).bytes(payload);
    const MutableBytes ip = MutableBytes{frame}.subspan(ethernet_header.size());
    const MutableBytes udp = ip.subspan(kIpHeaderSize);

    store_be16(&ip[2], static_cast<uint16_t>(ip.size()));
    store_be16(&ip[4], identification);
    // The sum covers its own field, which must be zero while it is computed; the lengths and the
    // identification must already be in place.
    store_be16(&ip[10], 0);
    store_be16(&ip[10], checksum(ip.first(kIpHeaderSize)));

    store_be16(&udp[4], static_cast<uint16_t>(udp.size()));
    store_be16(&udp[6], 0);
    const uint16_t sum = udp_checksum(ip, udp);
    // In UDP a zero field means that no checksum was sent, so a computed 0 goes out as its
    // equivalent 0xFFFF.
    store_be16(&udp[6], sum == 0 ? 0xFFFF : sum);
    return frame;
}

uint16_t source_port(Bytes ip_udp_header) { return load_be16(&ip_udp_header[kIpHeaderSize]); }

std::optional<Datagram> parse_frame(Bytes frame) {
    ByteReader reader{frame};
    reader.skip(kAddressesSize + (is_tagged(frame) ? 4 : 0));
    if (reader.be16() != kIpv4Type || reader.remaining() < kIpHeaderSize) return std::nullopt;

    const Bytes ip = reader.bytes((reader.rest()[0] & 0x0FU) * 4);
    if (ip.size() < kIpHeaderSize || ip[0] >> 4 != 4 || ip[9] != kUdp || checksum(ip) != 0) return std::nullopt;
    // The mask covers the offset and the more-fragments bit, but lets the don't-fragment bit pass.
    if (const bool fragment = (load_be16(&ip[6]) & 0x3FFF) != 0; fragment) return std::nullopt;
    if (reader.remaining() < kUdpHeaderSize) return std::nullopt;

    // Cutting at UDP's own length keeps the padding of a short Ethernet frame out of the payload.
    const Bytes udp = reader.bytes(load_be16(&reader.rest()[4]));
    if (udp.size() < kUdpHeaderSize || ip.size() + udp.size() > load_be16(&ip[2])) return std::nullopt;
    if (load_be16(&udp[6]) != 0 && udp_checksum(ip, udp) != 0) return std::nullopt;
    return Datagram{load_be16(&udp[2]), udp.subspan(kUdpHeaderSize)};
}

std::optional<RtpPacket> parse_rtp(Bytes datagram) {
    ByteReader reader{datagram};
    const unsigned first = reader.u8();
    RtpPacket packet{};
    packet.payload_type = reader.u8() & 0x7F;
    packet.sequence = reader.be16();
    reader.skip(4);  // the time stamp
    packet.ssrc = reader.be32();
    reader.skip((first & 0x0F) * 4);  // contributing sources
    if (const bool extended = (first & 0x10) != 0; extended) {
        reader.skip(2);
        reader.skip(size_t{reader.be16()} * 4);
    }
    // The last octet of a padded packet counts the padding, itself included.
    const size_t padding = (first & 0x20) != 0 ? datagram.back() : 0;
    if (!reader.ok() || first >> 6 != 2 || padding > reader.remaining()) return std::nullopt;
    packet.payload = reader.bytes(reader.remaining() - padding);
    return packet;
}

}  // namespace gw::sim::dsp
