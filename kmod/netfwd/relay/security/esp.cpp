#include "kmod/netfwd/relay/security/esp.h"

#include "kmod/netfwd/relay/security/esp_associations.h"

namespace gw::relay {
namespace {

enum EspResult : int {
    kNotEsp = 100,
    kNotForEsp = 1,
    kNotInUdp = -1,
    kMalformed = -2,
    kNotProtected = -2,
    kWrongSpi = -4,
    kNoCipher = -5,
    kNotDeciphered = -7,
    kNotUdpInside = -8,
    kRemoteUnknown = -201,
};

constexpr size_t kEspHeaderSize = 8;
constexpr size_t kTrailerSize = 2;  // without the padding
constexpr size_t kShortestDatagram = 24;

int fail(uint32_t& counter, EspResult result) {
    ++counter;
    return result;
}

int32_t pid_esp_estimate(const esp_sa& sa, uint32_t sequence) {
    return static_cast<int32_t>(sa.counters.packets == 0 ? sequence : sequence - sa.sequence);
}

// The datagram in front of the padding; empty when the lengths do not agree.
MutableBytes strip_trailer(MutableBytes plain) {
    const size_t trailer = kTrailerSize + plain[plain.size() - kTrailerSize];
    if (trailer > plain.size()) return {};
    const MutableBytes inner = plain.first(plain.size() - trailer);
    return is_whole_udp(inner) ? inner : MutableBytes{};
}

// This and its counterpart are out of line, so that a packet without an association does not pay for their frames.
[[gnu::noinline]] int udpencap_in_process(nf_ifh& packet, esp_sa& sa) {
    EspCounters& count = sa.counters;

    const MutableBytes outer = packet.segment();
    if (outer.size() % 4 != 0 || outer.size() < kShortestDatagram || !is_whole_udp(outer)) {
        return fail(count.e_etc, kMalformed);
    }
    ByteReader in{packet.payload()};
    if (in.be32() != sa.spi) return fail(count.e_spi, kWrongSpi);
    const uint32_t sequence = in.be32();
    const Bytes iv = in.bytes(sa.iv_length);
    const MutableBytes body = outer.last(in.remaining());
    if (body.empty() || body.size() % crypto_get_blksize(sa.mode) != 0 || body.size() > kLongestProtected) {
        return fail(count.e_etc, kMalformed);
    }

    // Nothing vouches for the sequence number, so a replay is only counted.
    int32_t distance = pid_esp_estimate(sa, sequence);
    if (count_replay(sa.window, distance, count)) {
        sa.window = rp_init(kDefaultWindow);
        distance = 0;
    }

    if (sa.mode == 0) return kNoCipher;
    copy_bytes(sa.iv(), iv);
    if (!sa.cipher.run(Direction::kDecrypt, body, sa.iv())) return fail(count.e_hcr, kNotDeciphered);
    if (body.back() != kProtocolUdp) return fail(count.e_udp, kNotUdpInside);
    const Bytes inner = strip_trailer(body);
    if (inner.empty()) return fail(count.e_etc, kMalformed);

    const Endpoint sender = packet.source;
    copy_bytes(outer, inner);
    if_update_rxlen(packet, -static_cast<int>(outer.size() - inner.size()));
    nf_ifhupdate(packet);

    if (sa.nat) {
        sa.remote = sender;
        sa.inner_port = packet.source.port;
    }
    sa.sequence = sequence;
    ++count.packets;
    rp_add(sa.window, distance);
    return 0;
}

// RFC 4303 section 2.4.
void esp_pad_rfc2419(MutableBytes padding) {
    uint8_t value = 0;
    for (uint8_t& byte : padding) byte = ++value;
}

[[gnu::noinline]] int udpencap_out_process(nf_ifh& packet, esp_sa& sa) {
    const size_t inner_size = packet.segment().size();
    const size_t block = crypto_get_blksize(sa.mode);
    const size_t body_size = (inner_size + kTrailerSize + block - 1) / block * block;
    const size_t padding = body_size - inner_size - kTrailerSize;
    const size_t outer_size = UdpHeader::kSize + kEspHeaderSize + sa.iv_length + body_size;
    if (body_size > kLongestProtected || !if_update_txlen(packet, static_cast<int>(outer_size - inner_size))) {
        return fail(sa.counters.e_etc, kNotProtected);
    }

    // The payload makes way first: the new headers take its place.
    const MutableBytes outer = packet.segment();
    const MutableBytes body = outer.last(body_size);
    const size_t payload_size = inner_size - UdpHeader::kSize;
    copy_bytes(body.subspan(UdpHeader::kSize), packet.payload().first(payload_size));

    ByteWriter out{outer};
    const uint16_t outer_port = sa.nat ? sa.remote.port : packet.destination.port;
    UdpHeader{packet.source.port, outer_port, static_cast<uint16_t>(outer_size)}.write(out);
    out.be32(sa.spi).be32(sa.sequence).bytes(sa.iv());
    UdpHeader{packet.source.port, packet.destination.port, static_cast<uint16_t>(inner_size)}.write(out);
    out.reserve(payload_size);
    esp_pad_rfc2419(out.reserve(padding));
    out.u8(static_cast<uint8_t>(padding)).u8(packet.protocol);

    // This leaves the last block as the next packet's IV (RFC 2451 section 3).
    if (!sa.cipher.run(Direction::kEncrypt, body, sa.iv())) return fail(sa.counters.e_hcr, kNotProtected);
    packet.destination.port = outer_port;
    ++sa.sequence;
    ++sa.counters.packets;
    return 0;
}

// Behind a NAT the far end's port is the one from which it has last been heard when sending begins.
bool knows_remote(esp_sa& sa, Endpoint local) {
    if (sa.remote.address == 0) {
        if (const esp_sa* const incoming = esp_head_target(esp_head_rx, {local})) sa.remote = incoming->remote;
    }
    return sa.remote.address != 0;
}

}  // namespace

int ipsec_in_process(nf_ifh& packet) {
    if (!packet.is_udp()) return packet.protocol == kProtocolEsp ? kNotInUdp : kNotEsp;
    esp_sa* const sa = esp_head_target(esp_head_rx, {packet.destination});
    return sa == nullptr ? kNotForEsp : udpencap_in_process(packet, *sa);
}

int ipsec_out_process(nf_ifh& packet) {
    esp_sa* const sa = packet.is_udp() ? esp_head_target(esp_head_tx, {packet.destination, packet.source}) : nullptr;
    if (sa == nullptr) return kNoEspAssociation;
    if (sa->nat && !knows_remote(*sa, packet.source)) return kRemoteUnknown;
    return sa->in_udp ? udpencap_out_process(packet, *sa) : kNotInUdp;
}

}  // namespace gw::relay
