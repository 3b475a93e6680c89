/*
 * Turns a Packet into a link datagram and back. encode() lays out the header and payload, then
 * puts in the checksum and after it the authenticator, which covers the checksum too. decode()
 * reads the fields and encodes them again, so a datagram is valid when it matches byte for byte.
 * The authenticator follows ISO 8731-2 on 16-bit words, under a key chosen by the packet's class
 * and flags. The last functions build a batch payload and write or search the NAT test's address
 * elements.
 */
#include "sim/models/korb/link_codec.h"

#include <algorithm>
#include <utility>

namespace gw::sim::korb {
namespace {

constexpr size_t kHeaderSize = 14;
constexpr size_t kLargestPayload = 1006;
// Positions in 16-bit words: bytes 10 and 11 hold the checksum, bytes 12 and 13 the authenticator.
constexpr size_t kChecksumWord = 5;
constexpr size_t kMacWord = 6;

using Words = std::vector<uint32_t>;

// Big-endian words; an odd last byte is a word of its own value.
Words split_into_words(Bytes bytes) {
    Words words;
    for (ByteReader in{bytes}; !in.empty();) words.push_back(in.remaining() == 1 ? in.u8() : in.be16());
    return words;
}

uint16_t checksum(Bytes datagram) {
    Words words = split_into_words(datagram);
    // Both fields count as zero, whatever they hold. The datagram must have a whole header, or
    // these words do not exist.
    words[kChecksumWord] = words[kMacWord] = 0;
    uint32_t sum = 0;
    for (const uint32_t word : words) {
        sum += word;
        // This is the end-around carry of a ones' complement sum: 0xFFFF + 2 = 0x10001 becomes 2.
        if (sum > 0xFFFF) sum -= 0xFFFF;
    }
    return static_cast<uint16_t>(0xFFFF - sum);
}

// The products of ISO 8731-2 at 16 bits. A carry is worth 1 modulo 65535 and 2 modulo 65534; they reduce only until the
// result fits a word.
template <uint32_t kCarry>
uint32_t multiply(uint32_t a, uint32_t b) {
    const auto fold = [](uint32_t value) { return value > 0xFFFF ? value - 0x10000 + kCarry : value; };
    const uint32_t product = a * b;
    // Both operands must fit 16 bits, so that the product fits 32. In 0x8000 * 4 = 0x20000 the
    // upper half, 2, comes back as 2 with a carry of 1, and as 4 with a carry of 2.
    return fold(fold(product / 0x10000 * kCarry) + product % 0x10000);
}

// base^0 ... base^9, each built in the order that the standard's prelude prescribes.
template <uint32_t kCarry>
std::array<uint32_t, 10> powers(uint32_t base) {
    std::array<uint32_t, 10> power{1, base, multiply<kCarry>(base, base)};
    power[4] = multiply<kCarry>(power[2], power[2]);
    power[5] = multiply<kCarry>(base, power[4]);
    // power[3] stays 0, as authenticator() uses only 4 to 9. Reduction is partial, so another
    // order could end on a different word for the same residue.
    for (size_t n = 6; n < power.size(); ++n) power[n] = multiply<kCarry>(power[2], power[n - 2]);
    return power;
}

// The standard's BYT on a pair of words; the result is its PAT.
uint32_t condition(uint32_t& first, uint32_t& second) {
    const uint32_t given = first << 16 | second;
    uint32_t result = 0;
    uint32_t pattern = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t byte = given >> shift & 0xFF;
        pattern = 2 * pattern + (byte == 0 || byte == 255 ? 1 : 0);
        // 0x00FF1234 becomes 0x01FC1234 with pattern 12: the zero takes the pattern so far, 1, and
        // the 255 becomes 255 - 3. No byte of the result is 0 or 255.
        if (byte == 0) {
            byte = pattern;
        } else if (byte == 255) {
            byte = 255 - pattern;
        }
        result = result << 8 | byte;
    }
    first = result >> 16;
    second = result & 0xFFFF;
    return pattern;
}

uint32_t choose_key(const Packet& packet, uint32_t source, const LinkConstants& constants) {
    switch (packet.type >> 4) {
        // Either of ack and nak will do, but the partial-MAC flag must be set as well.
        case 1: return packet.has(kFlagPartialMac) && packet.has(kFlagAck | kFlagNak) ? constants.control_key : source;
        case 3: return constants.pppp_key;
        case 4: return constants.mpmp_key;
        case 5:
            if (!packet.is_nat_test()) return source;
            // The address carried in the packet replaces the source, which serves only when no
            // such element is found.
            return find_nat_address(packet.payload, 1).value_or(Endpoint{source}).address;
        default: return source;
    }
}

uint16_t authenticator(const Packet& packet, Bytes datagram, uint32_t source, const LinkConstants& constants) {
    // 23 bytes are the header and the 9 bytes that make_batch() puts before its messages. What
    // follows still counts through the checksum, which spans the whole datagram.
    const size_t covered = packet.has(kFlagPartialMac) ? std::min<size_t>(datagram.size(), 23) : datagram.size();
    Words blocks = split_into_words(datagram.first(covered));

    std::array<uint8_t, 4> key{};
    store_be32(key.data(), choose_key(packet, source, constants));
    const uint32_t length = blocks[2];
    const uint32_t sum = blocks[kChecksumWord];
    uint32_t j = ((key[0] ^ key[3]) * 256U + (packet.version | packet.type)) ^ (length & packet.sequence) ^ sum;
    uint32_t k = ((key[1] ^ key[2]) * 256U + (packet.sender | packet.flags)) ^ (length & packet.reference) ^ sum;
    const uint32_t pattern = condition(j, k);

    std::array<uint32_t, 10> h{};
    for (size_t n = 4; n < h.size(); ++n) {
        const uint32_t base = n % 2 == 0 ? j : k;
        h[n] = powers<1>(base)[n] ^ powers<2>(base)[n];
    }
    // The pattern is at most 15, so the factor is at most 256. This must come before the
    // conditioning below, which changes h[5].
    h[5] = multiply<2>(h[5], (pattern + 1) * (pattern + 1));
    for (size_t n = 4; n < h.size(); n += 2) condition(h[n], h[n + 1]);

    // The authenticator does not cover itself. The other words go in last to first, and h[8] and
    // h[9] close the sequence.
    blocks.erase(blocks.begin() + kMacWord);
    std::reverse(blocks.begin(), blocks.end());
    blocks.insert(blocks.end(), {h[8], h[9]});

    uint32_t x = h[4], y = h[5], v = h[6];
    for (const uint32_t block : blocks) {
        v = (v << 1 | v >> 15) & 0xFFFF;
        x ^= block;
        y ^= block;
        // f and g both need x and y from before the multiplications. The 16-bit masks also drop
        // the carry of the sums.
        const uint32_t f = (((v ^ h[7]) + y) | constants.a) & constants.c;
        const uint32_t g = (((v ^ h[7]) + x) | constants.b) & constants.d;
        x = multiply<1>(x, f);
        y = multiply<2>(y, g);
    }
    return static_cast<uint16_t>(x ^ y);
}

}  // namespace

bool Packet::is_nat_test() const { return has(kFlagSubControl) && !payload.empty() && payload[0] == 1; }

Buffer encode(const Packet& packet, uint32_t source, const LinkConstants& constants) {
    Buffer datagram(kHeaderSize + packet.payload.size());
    ByteWriter out{datagram};
    out.u8(packet.version).u8(packet.sender).u8(packet.type).u8(packet.flags);
    out.be16(static_cast<uint16_t>(packet.payload.size())).be16(packet.sequence).be16(packet.reference);
    out.fill(4).bytes(packet.payload);

    // The checksum goes in first, because authenticator() reads it from the datagram.
    store_be16(&datagram[2 * kChecksumWord], checksum(datagram));
    store_be16(&datagram[2 * kMacWord], authenticator(packet, datagram, source, constants));
    return datagram;
}

std::optional<Decoded> decode(Bytes datagram, uint32_t source, const LinkConstants& constants) {
    if (datagram.size() < kHeaderSize) return std::nullopt;

    const Words words = split_into_words(datagram.first(kHeaderSize));
    Packet packet{datagram[0], datagram[1], datagram[2], datagram[3]};
    packet.sequence = static_cast<uint16_t>(words[3]);
    packet.reference = static_cast<uint16_t>(words[4]);
    packet.payload.assign(datagram.begin() + kHeaderSize, datagram.end());

    // The length field needs no test of its own: encode() writes the real payload size, so a
    // different length makes the bytes differ.
    const bool valid = packet.payload.size() <= kLargestPayload &&
                       Buffer(datagram.begin(), datagram.end()) == encode(packet, source, constants);
    return Decoded{std::move(packet), valid};
}

Buffer make_batch(const std::vector<Buffer>& messages) {
    Buffer batch{0xAA, 0xBB, 0xCC, 0xDD, 0, 2, 28, 0, 0};
    const size_t header = batch.size();
    for (const Buffer& message : messages) batch.insert(batch.end(), message.begin(), message.end());
    // The last two bytes of the head count the message bytes alone: messages of 4 and 6 bytes give
    // 10, no messages give 0.
    store_be16(&batch[header - 2], static_cast<uint16_t>(batch.size() - header));
    return batch;
}

void append_nat_address(Buffer& payload, uint8_t type, Endpoint value) {
    payload.resize(payload.size() + 10);
    ByteWriter{MutableBytes{payload}.last(10)}.u8(type).u8(8).be16(1).be16(value.port).be32(value.address);
}

std::optional<Endpoint> find_nat_address(const Buffer& payload, uint8_t type) {
    ByteReader in{payload};
    for (in.skip(2); !in.empty();) {
        const uint8_t found = in.u8();
        const Bytes value = in.bytes(in.u8());
        if (found != type) continue;
        // The first element of the wanted type decides. With another size it ends the search, and
        // the reads below stay within 8 bytes.
        if (value.size() != 8) break;
        return Endpoint{load_be32(&value[4]), load_be16(&value[2])};
    }
    return std::nullopt;
}

}  // namespace gw::sim::korb
