// Nothing but an error counter changes in a context until a packet's lengths, and a received one's tag, have passed.
#include "kmod/netfwd/relay/security/srtp.h"

#include <utility>

#include "kmod/netfwd/relay/headers.h"
#include "kmod/netfwd/relay/rtp/rtp_header.h"
#include "kmod/netfwd/relay/security/srtp_contexts.h"

namespace gw::relay {
namespace {

// The one positive result: the packet has no context here, or is not UDP, and is left as it was.
constexpr int kNoContext = 1;
constexpr int kMalformed = -2;
constexpr int kWrongVersion = -3;
constexpr int kUnknownSsrc = -4;
constexpr int kKeysExpired = -20;

// From here on each of the four operations numbers its own failures.
enum class RtpIn { kSsrcChanged = -21, kReplay = -22, kMki = -23, kNoDigest = -24, kTag = -25, kCipher = -26 };
// One cause has different numbers in different operations: a replay is -22 for RTP but -21 for
// RTCP.
enum class RtcpIn { kReplay = -21, kMki = -22, kNoDigest = -23, kTag = -24, kCipher = -25 };
enum class Out { kIndex = -21, kCipher = -22, kNoDigest = -23 };

// These first bytes, the SSRC among them, stay in the clear.
constexpr size_t kRtcpHeaderSize = 8;
constexpr size_t kRtcpIndexSize = 4;
// The top bit of the index word; the 31 bits below it are the index.
constexpr uint32_t kRtcpEncrypted = 0x80000000;
constexpr size_t kRolloverSize = 4;

// Ties each refusal to one counter, so that the reports account for it.
template <typename Result>
int fail(uint64_t& counter, Result result) {
    ++counter;
    return static_cast<int>(result);
}

// ---- The parts of a packet

struct RtpParts {
    RtpHeader header;
    MutableBytes payload;  // behind the contributing sources and the extension
};

std::optional<RtpParts> parse_rtp(MutableBytes packet) {
    constexpr uint8_t kExtension = 0x10;
    constexpr uint8_t kSourceCount = 0x0F;
    ByteReader in{packet};
    const auto header = RtpHeader::read(in);
    if (!header) return std::nullopt;

    // With a first byte of 0x92 there are two sources and an extension. If the extension's length
    // field says 1, the payload begins at 12 + 8 + 4 + 4 = 28.
    in.skip(size_t{4} * (packet[0] & kSourceCount));
    if ((packet[0] & kExtension) != 0) {
        // The extension's length follows a two-byte field and counts 32-bit words, without these
        // first four bytes.
        in.skip(2);
        in.skip(size_t{4} * in.be16());
    }
    // Asked once for all the skips above, which relies on the reader remembering a failure.
    if (!in.ok()) return std::nullopt;
    return RtpParts{*header, packet.last(in.remaining())};
}

// Views into the packet, not copies, so writing to one changes the packet.
struct ProtectedParts {
    MutableBytes authenticated;
    MutableBytes mki;
    MutableBytes tag;
};

// All empty when the packet cannot hold the trailer.
ProtectedParts split_trailer(MutableBytes packet, const MasterKey& master) {
    if (packet.size() < master.trailer_size()) return {};
    // The MKI comes first, then the tag. A 200-byte packet with a 4-byte MKI and a 10-byte tag has
    // 186 authenticated bytes, the MKI at 186 and the tag at 190.
    const size_t size = packet.size() - master.trailer_size();
    return {packet.first(size), packet.subspan(size, master.mki_length), packet.last(master.tag_length)};
}

// Makes room for the trailer, and for `more` bytes in front of it. The UDP checksum is void even if that is nothing.
std::optional<ProtectedParts> append_trailer(nf_ifh& packet, const MasterKey& master, size_t more) {
    const size_t growth = more + master.trailer_size();
    // Checked before the packet grows. The same limit sizes the work buffer of srtp_hmac.
    if (packet.payload().size() + growth > kLongestProtected) return std::nullopt;
    if (!if_update_txlen(packet, static_cast<int>(growth))) return std::nullopt;
    clear_udp_checksum(packet);

    // The payload is fetched again, as it now includes the new room. The `more` bytes end up as
    // the last of the authenticated part, to be filled by the caller.
    const ProtectedParts parts = split_trailer(packet.payload(), master);
    copy_bytes(parts.mki, master.mki());
    return parts;
}

// Compares as many bytes as `start` has, so a short tag is held against the front of the digest.
// An empty start matches, as with keys that have no MKI. `secret` must be at least as long as
// `start`.
bool begins_with(Bytes secret, Bytes start) {
    return start.empty() || gwk_secrets_equal(secret.data(), start.data(), start.size());
}

// ---- Authentication

// Whether the last four bytes of this packet's tag are the roll-over counter.
bool srtp_roc_trans(const MasterKey& master, uint16_t sequence) {
    // With a rate of 50, the sequence numbers 0, 50 and 100 carry it. Testing for a rate of 0
    // first also avoids a division by zero.
    return master.rollover_rate != 0 && master.tag_length >= kRolloverSize && sequence % master.rollover_rate == 0;
}

// Without HMAC-SHA1 the digest stays zeros.
bool srtp_hmac(const MasterKey& master, const SessionKeys& session, Bytes packet, uint32_t rollover, Digest& digest) {
    if (master.authentication != SrtpAuthentication::kHmacSha1) return true;
    // Static, to stay off the stack, so two calls must not overlap.
    static std::array<uint8_t, kLongestProtected + kRolloverSize> work_buffer;
    ByteWriter input{work_buffer};
    // The roll-over counter is authenticated behind the packet although most packets do not carry
    // it, so a wrong estimate shows up as a wrong tag.
    return input.bytes(packet).be32(rollover).ok() && session.hmac.compute(input.written(), digest);
}

// No roll-over counter is added, since the index word is already part of the packet. Other than in
// srtp_hmac, any authentication but HMAC-SHA1 is a failure here.
bool srtcp_hmac(const KeySet& keys, Bytes packet, Digest& digest) {
    return keys.master.authentication == SrtpAuthentication::kHmacSha1 && keys.session.hmac.compute(packet, digest);
}

// ---- What every packet does to its context

void count_packet(srtp_ctx& context, uint32_t ssrc) {
    // An unbound context takes on the SSRC of the packet it has just accepted.
    if (!context.bound) context.ssrc = ssrc;
    ++context.counters.packets;
    // Counted for each key set, to be held against its lifetime; the counter above is for the
    // reports.
    ++context.keys.packets;
}

// After the last use of the keys for a packet.
void apply_lifetime(srtp_ctx& context) {
    KeySet& keys = context.keys;
    // A lifetime of 0 has no end. With a lifetime of 3 the third packet is still handled, and the
    // keys end after it.
    if (keys.master.lifetime == 0 || keys.packets < keys.master.lifetime) return;
    keys.valid = false;
    srtp_copy_session(context);
}

// Where a packet stands in its stream, and whether the stream begins anew with it.
struct Position {
    RtpIndex index;
    int32_t distance = 0;
    bool restart = false;
};

Position locate(const srtp_ctx& context, uint16_t sequence) {
    // Before the first packet there is nothing to estimate from: the context's own roll-over
    // counter is taken, with whatever sequence number arrives.
    if (!context.has_started()) return {{context.index.rtp.rollover(), sequence}, 0, true};
    const RtpEstimate estimate = pid_rtp_estimate(context.index, sequence);
    return {estimate.index, estimate.distance};
}

void move_to(IndexState& state, const Position& position) {
    // Starting anew empties the window, so distance 0 then marks this packet as the highest and
    // the only one seen.
    if (position.restart) pid_rtp_init(state, position.index);
    pid_rtp_add(state, {position.index, position.restart ? 0 : position.distance});
}

// ---- Receiving

// A new stream is believed once it has filled the head's trace.
bool trace_confirms(const if_head* head, uint32_t ssrc) {
    if (head == nullptr || head->trace.recorded == 0) return false;
    const RtpTrace& trace = head->trace;
    // Every entry must have the new SSRC and come from one source. A single packet of another
    // stream among them is enough to refuse.
    for (uint32_t age = 0; age < trace.recorded; ++age) {
        if (trace.entry(age).ssrc != ssrc || trace.entry(age).source != trace.entry(0).source) return false;
    }
    return true;
}

// Tells a digest that could not be computed from one that does not agree, by counter and by
// result.
int check_tag(srtp_ctx& context, const SessionKeys& session, Bytes packet, uint32_t rollover, Bytes tag) {
    Digest digest{};
    if (!srtp_hmac(context.keys.master, session, packet, rollover, digest)) {
        return fail(context.counters.e_hwau, RtpIn::kNoDigest);
    }
    return begins_with(digest, tag) ? 0 : fail(context.counters.e_auth, RtpIn::kTag);
}

// A sender that began with another roll-over counter than ours has derived its keys from that. Out of line, so that
// the keys do not weigh on every packet's stack.
[[gnu::noinline]] int srtp_temp_session(srtp_ctx& context, Bytes packet, uint32_t rollover, Bytes tag) {
    SessionKeys session;
    if (derive_session_keys(context.keys.master, context.kind, {rollover, 0}, session) != 0) {
        return fail(context.counters.e_hwau, RtpIn::kNoDigest);
    }
    const int result = check_tag(context, session, packet, rollover, tag);
    // Taken over after the tag has agreed, so a packet that fails leaves the present keys in
    // place.
    if (result == 0) context.keys.session = std::move(session);
    return result;
}

// Both authenticate a packet, and then tell its position.
int admit_by_carried_rollover(srtp_ctx& context, const ProtectedParts& parts, uint16_t sequence, Position& position) {
    const KeySet& keys = context.keys;
    // Compared before any digest is computed, since a tag made with another master key could not
    // agree.
    if (!begins_with(keys.master.mki(), parts.mki)) return fail(context.counters.e_mki, RtpIn::kMki);

    // Of a 10-byte tag, the first six are compared with the digest and the last four are the
    // counter. The counter is an input to the digest as well, so an altered one fails.
    const uint32_t rollover = load_be32(parts.tag.last(kRolloverSize).data());
    const Bytes tag = parts.tag.first(parts.tag.size() - kRolloverSize);
    // Possible just before the first packet under a key set; later on the session keys are
    // settled.
    const bool other_keys = keys.packets == 0 && rollover != keys.master.start.rollover();
    const RtpIndex index{rollover, sequence};
    // Filled in before the tag is checked, so the caller may use it after a result of 0 and not
    // otherwise.
    position = {index, pid_rtp_update(context.index, index), other_keys || !context.has_started()};
    return other_keys ? srtp_temp_session(context, parts.authenticated, rollover, tag)
                      : check_tag(context, keys.session, parts.authenticated, rollover, tag);
}

// Peers reset their sequence numbers under one key, so a bound context follows an authentic packet wherever it stands.
int admit_by_estimate(srtp_ctx& context, const ProtectedParts& parts, const RtpHeader& header, Position& position) {
    position = locate(context, header.sequence);
    const ReplayWindow& window = context.index.window;
    // rp_check looks without counting, as a refusal by the window is not yet a refusal of the
    // packet.
    const bool refused = !position.restart && rp_check(window, position.distance) != Replay::kFresh;
    const bool same_stream = !context.bound && header.ssrc == context.ssrc;
    // An unbound context turns away a replay within its own stream, and count_replay notes the
    // reason. A bound context, or a packet with another SSRC, goes on to the tag.
    if (refused && same_stream && count_replay(window, position.distance, context.counters)) {
        return raw(RtpIn::kReplay);
    }
    // A packet outside the window that proves authentic becomes the new start of the stream.
    position.restart |= refused;

    const KeySet& keys = context.keys;
    if (!begins_with(keys.master.mki(), parts.mki)) return fail(context.counters.e_mki, RtpIn::kMki);
    const int result = check_tag(context, keys.session, parts.authenticated, position.index.rollover(), parts.tag);
    // Reached by an unbound context whose stream has changed its SSRC. The packet is accepted and
    // still counted here.
    if (result == 0 && refused && !context.bound) ++context.counters.e_etc;
    return result;
}

int srtp_decrypt(nf_ifh& packet, const if_head* head, srtp_ctx& context) {
    SrtpCounters& count = context.counters;
    const KeySet& keys = context.keys;
    const ProtectedParts parts = split_trailer(packet.payload(), keys.master);
    const auto rtp = parse_rtp(parts.authenticated);
    // A packet too short for the trailer ends here too, as its parts are all empty.
    if (!rtp) return fail(count.e_etc, kMalformed);
    if (!keys.valid) return fail(count.e_expr, kKeysExpired);

    const RtpHeader& header = rtp->header;
    // The first packet may have any SSRC. Later a different one needs the head's trace to confirm
    // it.
    if (context.has_started() && header.ssrc != context.ssrc && !trace_confirms(head, header.ssrc)) {
        return fail(count.e_ssrc, RtpIn::kSsrcChanged);
    }
    Position position;
    const int refusal = srtp_roc_trans(keys.master, header.sequence)
                            ? admit_by_carried_rollover(context, parts, header.sequence, position)
                            : admit_by_estimate(context, parts, header, position);
    if (refusal != 0) return refusal;

    // The tag has passed, so from here the context moves on even if the cipher fails.
    count_packet(context, header.ssrc);
    move_to(context.index, position);
    const bool deciphered = keys.apply_cipher(rtp->payload, header.ssrc, position.index.value());
    // `keys` refers into the context, so the trailer's size is read before apply_lifetime can
    // change the key set.
    if (deciphered) if_update_rxlen(packet, -static_cast<int>(keys.master.trailer_size()));
    apply_lifetime(context);
    return deciphered ? 0 : fail(count.e_hwcr, RtpIn::kCipher);
}

int srtcp_decrypt(nf_ifh& packet, srtp_ctx& context) {
    SrtpCounters& count = context.counters;
    const KeySet& keys = context.keys;
    const ProtectedParts parts = split_trailer(packet.payload(), keys.master);
    // At least 12 bytes in front of the trailer: the header and the index word.
    if (parts.authenticated.size() < kRtcpHeaderSize + kRtcpIndexSize) return fail(count.e_etc, kMalformed);
    if (!keys.valid) return fail(count.e_expr, kKeysExpired);

    const MutableBytes rtcp = parts.authenticated.first(parts.authenticated.size() - kRtcpIndexSize);
    const uint32_t ssrc = read_ssrc(rtcp, true).value_or(0);
    // 0x80000005 means enciphered, with index 5.
    const uint32_t word = load_be32(parts.authenticated.last(kRtcpIndexSize).data());
    const uint32_t index = word & kRtcpIndexMask;
    const int32_t distance = context.has_started() ? pid_rtcp_estimate(context.index, index) : 0;
    // The window is asked before the costlier digest, but marked after the tag has passed.
    if (count_replay(context.index.window, distance, count)) return raw(RtcpIn::kReplay);
    if (!begins_with(keys.master.mki(), parts.mki)) return fail(count.e_mki, RtcpIn::kMki);

    Digest digest{};
    if (!srtcp_hmac(keys, parts.authenticated, digest)) return fail(count.e_hwau, RtcpIn::kNoDigest);
    if (!begins_with(digest, parts.tag)) return fail(count.e_auth, RtcpIn::kTag);

    // The highest becomes this packet's own index, which fits the distance of 0 that is added
    // below.
    if (!context.has_started()) pid_rtcp_init(context.index, index);
    count_packet(context, ssrc);
    pid_rtcp_add(context.index, distance);

    // Without a working cipher the authentication key is zeros, so not even a packet in the clear may pass.
    const bool deciphered = (word & kRtcpEncrypted) != 0 ? keys.apply_cipher(rtcp.subspan(kRtcpHeaderSize), ssrc, index)
                                                         : keys.can_cipher();
    // The index word goes together with the trailer, so that plain RTCP is left.
    if (deciphered) if_update_rxlen(packet, -static_cast<int>(kRtcpIndexSize + keys.master.trailer_size()));
    apply_lifetime(context);
    return deciphered ? 0 : fail(count.e_hwcr, RtcpIn::kCipher);
}

// ---- Sending

int seal_rtp(srtp_ctx& context, const RtpParts& rtp, const ProtectedParts& parts, RtpIndex index) {
    const KeySet& keys = context.keys;
    // Enciphered first, because the tag is computed over the enciphered payload, as the receiver
    // checks it.
    if (!keys.apply_cipher(rtp.payload, rtp.header.ssrc, index.value())) {
        return fail(context.counters.e_hwcr, Out::kCipher);
    }
    Digest digest{};
    if (!srtp_hmac(keys.master, keys.session, parts.authenticated, index.rollover(), digest)) {
        return fail(context.counters.e_hwau, Out::kNoDigest);
    }
    // The digest fills the whole tag. Where the roll-over counter is carried, it then replaces the
    // last four bytes.
    copy_bytes(parts.tag, digest);
    if (srtp_roc_trans(keys.master, index.sequence()))
        store_be32(parts.tag.last(kRolloverSize).data(), index.rollover());
    return 0;
}

int srtp_encrypt(nf_ifh& packet, srtp_ctx& context) {
    constexpr uint8_t kMarker = 0x80;
    SrtpCounters& count = context.counters;
    const auto rtp = parse_rtp(packet.payload());
    // Parsed before the packet grows, so the payload ends where the trailer begins and the trailer
    // is not enciphered. The views stay in use afterwards, so growing must not move the bytes.
    const auto parts = rtp ? append_trailer(packet, context.keys.master, 0) : std::nullopt;
    if (!rtp || !parts) return fail(count.e_etc, kMalformed);
    if (!context.keys.valid) return fail(count.e_expr, kKeysExpired);

    // One index must never get its keystream twice.
    const Position position = locate(context, rtp->header.sequence);
    if (!position.restart && count_replay(context.index.window, position.distance, count)) {
        return raw(Out::kIndex);
    }
    // The first packet sent gets the marker bit. It lies in the authenticated part, so it has to
    // be set before the tag is computed.
    if (!context.has_started()) parts->authenticated[1] |= kMarker;
    count_packet(context, rtp->header.ssrc);
    // Moved before sealing, so that an index is used up even when sealing fails.
    move_to(context.index, position);

    const int result = seal_rtp(context, *rtp, *parts, position.index);
    apply_lifetime(context);
    return result;
}

int seal_rtcp(srtp_ctx& context, const ProtectedParts& parts, uint32_t ssrc) {
    const KeySet& keys = context.keys;
    const uint32_t index = context.index.rtcp;
    const MutableBytes rtcp = parts.authenticated.first(parts.authenticated.size() - kRtcpIndexSize);
    // The index word lies behind this range and stays in the clear, as the receiver needs it to
    // decipher.
    if (!keys.apply_cipher(rtcp.subspan(kRtcpHeaderSize), ssrc, index)) {
        return fail(context.counters.e_hwcr, Out::kCipher);
    }
    // The flag goes by the key's length, so the null cipher may set it too.
    const uint32_t flag = keys.master.key_length != 0 ? kRtcpEncrypted : 0;
    // Written before the digest, which covers it.
    store_be32(parts.authenticated.last(kRtcpIndexSize).data(), flag | index);

    Digest digest{};
    if (!srtcp_hmac(keys, parts.authenticated, digest)) return fail(context.counters.e_hwau, Out::kNoDigest);
    copy_bytes(parts.tag, digest);
    return 0;
}

int srtcp_encrypt(nf_ifh& packet, srtp_ctx& context) {
    SrtpCounters& count = context.counters;
    const auto ssrc = read_ssrc(packet.payload(), true);
    const auto parts = ssrc ? append_trailer(packet, context.keys.master, kRtcpIndexSize) : std::nullopt;
    if (!ssrc || !parts) return fail(count.e_etc, kMalformed);
    if (!context.keys.valid) return fail(count.e_expr, kKeysExpired);

    // Raised before use, so a context standing at 0 sends its first packet with index 1.
    pid_rtcp_add(context.index, 1);
    // After 0x7FFFFFFF the index is back at 0. Going on would repeat indices under one key, so the
    // key set ends here and this packet fails.
    if (context.index.rtcp == 0) {
        context.keys.valid = false;
        srtp_copy_session(context);
        return fail(count.e_expr, Out::kIndex);
    }
    count_packet(context, *ssrc);

    const int result = seal_rtcp(context, *parts, *ssrc);
    apply_lifetime(context);
    return result;
}

// ---- Finding the context

// What is asked of a packet before its SSRC is read. `first` is the first context on its destination.
int check_outline(const nf_ifh& packet, srtp_ctx& first) {
    // The errors are counted on the first context, since the packet's own is not known yet.
    const Bytes payload = packet.payload();
    const size_t header_size = first.kind == SrtpKind::kRtcp ? kRtcpHeaderSize : RtpHeader::kSize;
    if (!is_whole_udp(packet.segment()) || payload.size() < header_size || payload.size() > kLongestProtected) {
        return fail(first.counters.e_etc, kMalformed);
    }
    return is_rtp_version_2(payload) ? 0 : fail(first.counters.e_etc, kWrongVersion);
}

// That of the packet's SSRC, or null.
srtp_ctx* context_for(const nf_ifh& packet, srtp_ctx& first, const SrtpList& list, const Selector& selector) {
    const uint32_t ssrc = read_ssrc(packet.payload(), first.kind == SrtpKind::kRtcp).value_or(0);
    // Trying the first context spares a walk through the list for the usual single stream.
    return ssrc == first.ssrc ? &first : srtp_head_target(list, selector, ssrc);
}

// These two are out of line, so that a packet without a context does not pay for their frames.
[[gnu::noinline]] int unprotect(nf_ifh& packet, const if_head* head, srtp_ctx& first, Endpoint destination) {
    if (const int refusal = check_outline(packet, first)) return refusal;

    // An unbound first context takes the packet whatever its SSRC; srtp_decrypt judges a change.
    // The selector has no source, so contexts for any source match.
    srtp_ctx* const context = first.bound ? context_for(packet, first, srtp_head_rx, {destination}) : &first;
    if (context == nullptr) return fail(first.counters.e_ssrc, kUnknownSsrc);
    return context->kind == SrtpKind::kRtcp ? srtcp_decrypt(packet, *context) : srtp_decrypt(packet, head, *context);
}

[[gnu::noinline]] int protect(nf_ifh& packet, srtp_ctx& first) {
    if (const int refusal = check_outline(packet, first)) return refusal;

    const Selector selector{packet.destination, packet.source};
    // Stricter than receiving: once an unbound context has sent, it keeps its SSRC, and a packet
    // with another one needs a context of its own.
    const bool has_ssrc = first.bound || first.has_started();
    srtp_ctx* const context = has_ssrc ? context_for(packet, first, srtp_head_tx, selector) : &first;
    if (context == nullptr) return fail(first.counters.e_ssrc, kUnknownSsrc);
    return context->kind == SrtpKind::kRtcp ? srtcp_encrypt(packet, *context) : srtp_encrypt(packet, *context);
}

}  // namespace

int srtp_in_process(nf_ifh& packet, const if_head* head, Endpoint destination) {
    // Looked up by the destination given, which need not be the one in the packet.
    srtp_ctx* const first = srtp_head_target(srtp_head_rx, {destination});
    return first == nullptr || !packet.is_udp() ? kNoContext : unprotect(packet, head, *first, destination);
}

int srtp_out_process(nf_ifh& packet) {
    // The source counts here too, so streams from different local ports to one destination can
    // have separate contexts.
    srtp_ctx* const first = srtp_head_target(srtp_head_tx, {packet.destination, packet.source});
    return first == nullptr || !packet.is_udp() ? kNoContext : protect(packet, *first);
}

}  // namespace gw::relay
