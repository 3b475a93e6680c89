/*
 * Protects and opens RTP and RTCP packets with a counter-mode cipher and a shortened HMAC-SHA1
 * tag. Every packet has an index that goes into the cipher's counter. For RTP it is estimated from
 * the 16-bit sequence number and the indices already seen; for RTCP it travels in the packet.
 * Opening a packet checks the tag first, then the replay list, and only then deciphers, so the
 * state moves on authenticated packets alone.
 */
#include "sim/models/far_party/srtp.h"

#include <algorithm>

#include "sim/models/far_party/openssl.h"

namespace gw::sim::far_party {
namespace {

// The labels of a protocol's keys follow each other in this order.
constexpr uint8_t kRtpLabels = 0;
constexpr uint8_t kRtcpLabels = 3;
// Added to a protocol's first label: the RTCP salt is 3 + 2 = 5.
enum Label : uint8_t { kEncryption, kAuthentication, kSalting };

constexpr size_t kRtcpHeaderSize = 8;
constexpr uint32_t kEncrypted = 0x80000000;

// The replay list keeps so many packets, and refuses what is older.
constexpr size_t kRemembered = 1024;

void append(Octets& to, Bytes more) { to.insert(to.end(), more.begin(), more.end()); }

void append_word(Octets& to, uint32_t word) {
    to.resize(to.size() + 4);
    store_be32(&to[to.size() - 4], word);
}

// block ^= value * 2^shift
void add_at(Octets& block, uint64_t value, unsigned shift) {
    // The shift must be in whole bytes. In a block of 16, a shift of 16 puts the lowest byte at 13
    // and the higher ones before it, leaving the last two alone.
    for (size_t at = block.size() - 1 - shift / 8; value != 0; value >>= 8) block[at--] ^= static_cast<uint8_t>(value);
}

// A master key of 16 bytes in the family "aes" gives "aes-128-ctr".
std::string cipher_name(const SrtpKeys& keys) {
    return keys.family + "-" + std::to_string(keys.master_key.size() * 8) + "-ctr";
}

template <typename Index>
bool remember(std::set<Index>& seen, Index index) {
    // Once the list is full, an index below its lowest may have been seen and dropped, so it
    // counts as a repeat.
    if (seen.size() == kRemembered && index < *seen.begin()) return false;
    if (!seen.insert(index).second) return false;
    if (seen.size() > kRemembered) seen.erase(seen.begin());
    return true;
}

struct Outline {
    uint16_t sequence;
    uint32_t ssrc;
    size_t header_size;
};

std::optional<Outline> outline_of(Bytes rtp) {
    // Padding is enciphered with the payload, so it must not be looked at.
    Octets unpadded{rtp.begin(), rtp.end()};
    if (!unpadded.empty()) unpadded[0] &= ~0x20;
    const auto packet = decode(unpadded);
    if (!packet) return std::nullopt;
    // What is not payload is header, including contributing sources and an extension: 172 bytes
    // with a payload of 160 leave 12.
    return Outline{packet->sequence, packet->ssrc, rtp.size() - packet->payload.size()};
}

}  // namespace

Octets Srtp::session_key(uint8_t label, size_t length) const {
    // The label goes into byte 7 of the 14-byte salt, and two zero bytes are added for the block
    // counter. Enciphering zeros then gives the bare keystream, which is the key.
    Octets counter = keys_.master_salt;
    add_at(counter, label, 48);
    counter.resize(16);
    return openssl::encrypt(cipher_name(keys_), keys_.master_key, counter, Octets(length));
}

// Section 3.3.1: the candidate that is closest to the highest index so far.
uint64_t Srtp::estimate_index(uint16_t sequence) const {
    if (rtp_seen_.empty()) return sequence;
    const auto highest = static_cast<int64_t>(*rtp_seen_.rbegin());
    // The difference is cut to 16 bits and read as signed. If the highest is 65534 and sequence 1
    // arrives, it comes to 3, and the index is 65537: sequence 1 after one rollover.
    const int64_t index = highest + static_cast<int16_t>(sequence - highest);
    return index < 0 ? sequence : index;
}

// Section 4.1.1.
Octets Srtp::apply_keystream(Bytes packet, size_t header_size, uint8_t labels, uint32_t ssrc, uint64_t index) const {
    // The last two bytes stay zero for the cipher to count blocks in. The SSRC lands in bytes 4 to
    // 7, and the index ends at byte 13.
    Octets counter = session_key(labels + kSalting, 14);
    counter.resize(16);
    add_at(counter, ssrc, 64);
    add_at(counter, index, 16);

    const Octets key = session_key(labels + kEncryption, keys_.master_key.size());
    // The header stays in clear, because the receiver needs its sequence number and SSRC to build
    // the counter. Applying the same keystream twice restores the packet, so this serves both
    // directions.
    const Bytes header = packet.first(header_size);
    Octets result{header.begin(), header.end()};
    append(result, openssl::encrypt(cipher_name(keys_), key, counter, packet.subspan(header_size)));
    return result;
}

// The MKI and the tag (section 4.2).
Octets Srtp::trailer(Octets authenticated, uint8_t labels, std::optional<uint64_t> rtp_index) const {
    // The rollover count is not sent but is covered by the tag, so a wrong estimate makes the tag
    // fail. Index 65537 appends 1. RTCP passes none, since its index is already among the
    // authenticated bytes.
    if (rtp_index) append_word(authenticated, static_cast<uint32_t>(*rtp_index >> 16));
    const Octets digest = openssl::hmac("sha1", session_key(labels + kAuthentication, 20), authenticated);
    Octets result = keys_.mki;
    append(result, Bytes{digest}.first(keys_.tag_length));
    return result;
}

std::optional<Octets> Srtp::protect(Bytes rtp) {
    const auto outline = outline_of(rtp);
    if (!outline) return std::nullopt;
    const uint64_t index = estimate_index(outline->sequence);
    // Recorded for the next estimate, which starts from the highest index seen.
    remember(rtp_seen_, index);

    Octets packet = apply_keystream(rtp, outline->header_size, kRtpLabels, outline->ssrc, index);
    append(packet, trailer(packet, kRtpLabels, index));
    return packet;
}

std::optional<Octets> Srtp::unprotect(Bytes srtp) {
    const size_t trailer_size = keys_.mki.size() + keys_.tag_length;
    // A packet shorter than the trailer leaves an empty body, which outline_of() refuses.
    const Bytes body = srtp.first(srtp.size() - std::min(srtp.size(), trailer_size));
    const auto outline = outline_of(body);
    if (!outline) return std::nullopt;

    const uint64_t index = estimate_index(outline->sequence);
    const Octets expected = trailer({body.begin(), body.end()}, kRtpLabels, index);
    // Compared from the end, which covers the MKI and the tag together. The index is remembered
    // only if they match, so that a damaged packet cannot shift later estimates.
    if (!std::equal(expected.rbegin(), expected.rend(), srtp.rbegin()) || !remember(rtp_seen_, index))
        return std::nullopt;
    return apply_keystream(body, outline->header_size, kRtpLabels, outline->ssrc, index);
}

// Section 3.4.
std::optional<Octets> Srtp::protect_rtcp(Bytes rtcp) {
    if (rtcp.size() < kRtcpHeaderSize) return std::nullopt;
    const uint32_t index = next_rtcp_index_++;
    Octets packet = apply_keystream(rtcp, kRtcpHeaderSize, kRtcpLabels, load_be32(&rtcp[4]), index);
    // The index word is added after enciphering and before the tag, so it is readable but
    // authenticated. The first packet carries 0x80000000.
    append_word(packet, kEncrypted | index);
    append(packet, trailer(packet, kRtcpLabels, std::nullopt));
    return packet;
}

std::optional<Octets> Srtp::unprotect_rtcp(Bytes srtcp) {
    const size_t trailer_size = keys_.mki.size() + keys_.tag_length;
    // Every slice below relies on this: a header, the index word and the trailer must fit.
    if (srtcp.size() < kRtcpHeaderSize + 4 + trailer_size) return std::nullopt;
    const Bytes body = srtcp.first(srtcp.size() - trailer_size);
    const Bytes rtcp = body.first(body.size() - 4);
    const uint32_t word = load_be32(body.last(4).data());
    const uint32_t index = word & ~kEncrypted;

    const Octets expected = trailer({body.begin(), body.end()}, kRtcpLabels, std::nullopt);
    if (!std::equal(expected.rbegin(), expected.rend(), srtcp.rbegin()) || !remember(rtcp_seen_, index))
        return std::nullopt;
    // Without the flag the packet was authenticated but not enciphered, so it is returned as it
    // stands.
    if ((word & kEncrypted) == 0) return Octets{rtcp.begin(), rtcp.end()};
    return apply_keystream(rtcp, kRtcpHeaderSize, kRtcpLabels, load_be32(&rtcp[4]), index);
}

Transform srtp_sender(const SrtpKeys& keys) {
    // The closure owns its Srtp, so the indices last as long as the transform, and a newly made
    // one starts afresh.
    return [srtp = Srtp{keys}](Bytes packet) mutable { return srtp.protect(packet); };
}

Transform srtp_receiver(const SrtpKeys& keys) {
    return [srtp = Srtp{keys}](Bytes packet) mutable { return srtp.unprotect(packet); };
}

}  // namespace gw::sim::far_party
