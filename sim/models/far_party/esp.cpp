/*
 * Carries datagrams inside ESP through two closures, each keeping its own sequence number between
 * packets. The sender puts a UDP header before the payload, pads to whole blocks and encrypts; the
 * receiver decrypts and takes the same layers off, giving none at the first check that fails.
 */
#include "sim/models/far_party/esp.h"

#include "sim/models/far_party/openssl.h"

namespace gw::sim::far_party {
namespace {

constexpr uint8_t kUdp = 17;
constexpr size_t kUdpHeaderSize = 8;

// RFC 4303 sections 2.4 to 2.6.
std::optional<Bytes> without_trailer(Bytes plain) {
    if (plain.size() < 2 || plain.back() != kUdp) return std::nullopt;
    // The last two bytes are the pad length and the next header. With 16 bytes and a pad length of
    // 6, the datagram is the first 8.
    const size_t padding = plain[plain.size() - 2];
    if (padding + 2 > plain.size()) return std::nullopt;

    const size_t size = plain.size() - 2 - padding;
    for (size_t i = 0; i < padding; ++i) {
        if (plain[size + i] != i + 1) return std::nullopt;
    }
    return plain.first(size);
}

}  // namespace

Octets esp_packet(const EspKeys& keys, uint32_t sequence, Bytes padded) {
    const Octets iv = openssl::random_bytes(keys.block_size);
    Octets packet(8 + iv.size() + padded.size());
    ByteWriter{packet}.be32(keys.spi).be32(sequence).bytes(iv).bytes(
        openssl::encrypt(keys.cipher, keys.key, iv, padded));
    return packet;
}

Transform esp_sender(const EspKeys& keys, uint16_t source_port, uint16_t destination_port) {
    return [=, sequence = uint32_t{0}](Bytes payload) mutable {
        Octets plain(kUdpHeaderSize + payload.size());
        const auto length = static_cast<uint16_t>(plain.size());
        ByteWriter{plain}.be16(source_port).be16(destination_port).be16(length).be16(0).bytes(payload);

        // The pad bytes count up from 1, so the last one is also the pad length. A payload of 160
        // makes 168 bytes with the header; six pad bytes and the two of the trailer bring that to
        // 176, or 22 blocks of 8.
        uint8_t padding = 0;
        while ((plain.size() + 2) % keys.block_size != 0) plain.push_back(++padding);
        plain.push_back(padding);
        plain.push_back(kUdp);
        return esp_packet(keys, ++sequence, plain);
    };
}

Transform esp_receiver(const EspKeys& keys) {
    return [keys, last = uint32_t{0}](Bytes packet) mutable -> std::optional<Octets> {
        ByteReader in{packet};
        const uint32_t spi = in.be32();
        const uint32_t sequence = in.be32();
        const Bytes iv = in.bytes(keys.block_size);
        // The first number sent is 1, so a last of 0 accepts it.
        if (!in.ok() || spi != keys.spi || sequence <= last || in.remaining() % keys.block_size != 0)
            return std::nullopt;

        const Octets plain = openssl::decrypt(keys.cipher, keys.key, iv, in.rest());
        const auto datagram = without_trailer(plain);
        if (!datagram) return std::nullopt;
        ByteReader udp{*datagram};
        udp.skip(4);
        const size_t length = udp.be16();
        udp.skip(2);
        if (!udp.ok() || length != datagram->size()) return std::nullopt;

        // Set only after every check, so that a refused packet does not shut out the numbers below
        // its own.
        last = sequence;
        return Octets{udp.rest().begin(), udp.rest().end()};
    };
}

}  // namespace gw::sim::far_party
