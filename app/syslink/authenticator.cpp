/*
 * Builds and verifies the two 16-bit fields that protect a packet. The checksum has to be written
 * first, because the authenticator covers it and also mixes it into its key. For the
 * authenticator, header fields and a key address become two words, the prelude spreads these into
 * six words of state, the main loop folds in the datagram from its end, and the coda closes it.
 * Sender and receiver choose the key in the same function, which reads constants that must be
 * loaded beforehand.
 */
#include "app/syslink/authenticator.h"

#include <algorithm>
#include <bit>

#include "app/core/settings.h"
#include "app/core/text.h"
#include "app/syslink/nat_messages.h"

namespace gw::syslink {
namespace {

// With the partial flag, the authenticator covers the header and at most 9 bytes of payload; the
// checksum still covers the rest.
constexpr size_t kPartialCoverage = PtPktHeader::kSize + 9;

// The same in every node of a system.
struct LinkConstants {
    uint16_t A, B, C, D;
    uint32_t control_key, pppp_key, mpmp_key;
};
LinkConstants g_constants;

// Text behind 0x is hexadecimal, other text decimal: "0x10" gives 16, "10" gives 10. A value above
// 65535 is refused rather than cut, and a refusal leaves the mask unchanged.
bool load_mask(std::string_view name, uint16_t& mask) {
    const auto text = core::setting(name);
    if (!text) return false;
    const auto value =
        text->starts_with("0x") ? core::parse_number(std::string_view{*text}.substr(2), 16) : core::parse_number(*text);
    if (!value || *value > UINT16_MAX) return false;
    mask = static_cast<uint16_t>(*value);
    return true;
}

// A key is written like an IPv4 address because it takes the place of one in the key derivation.
// Unlike a mask, it is set to 0 on failure.
bool load_key(std::string_view name, uint32_t& key) {
    const auto address = core::ipv4_inet_atoh(core::setting(name).value_or(""));
    key = address.value_or(0);
    return address.has_value();
}

struct Conditioned {
    uint16_t U, L;
    uint8_t P;
};

// Replaces the bytes 0 and 255, which would weaken the products, and notes where they stood.
Conditioned ptPktCmnByt(uint16_t x, uint16_t y) {
    std::array<uint8_t, 4> bytes{};
    ByteWriter{bytes}.be16(x).be16(y);
    // P gains one bit for each byte, set where the byte was replaced. From 0x00FF and 0x1234, 0x00
    // becomes 0x01, 0xFF becomes 0xFF ^ 3 = 0xFC, the other two stay, and P ends as binary 1100.
    uint8_t P = 0;
    for (uint8_t& byte : bytes) {
        P *= 2;
        if (byte == 0 || byte == 0xFF) byte ^= ++P;
    }
    return {load_be16(&bytes[0]), load_be16(&bytes[2]), P};
}

struct Keys {
    uint16_t J, K;
};

Keys ptPktCmnBuildJK(const PtPktHeader& header, uint32_t address) {
    const auto outer = static_cast<uint8_t>(address >> 24 ^ address);
    const auto inner = static_cast<uint8_t>(address >> 16 ^ address >> 8);
    const auto key = [&](uint8_t high, uint8_t low, uint16_t number) {
        return static_cast<uint16_t>((high << 8 | low) ^ (header.Length & number) ^ header.Checksum);
    };
    return {key(outer, header.Version | header.MsgType, header.SeqNo),
            key(inner, header.SndrType | header.Flags, header.RefSeqNo)};
}

struct Powers {
    uint16_t J4, J6, J8, K5, K7, K9;
};

Powers powers(uint16_t J, uint16_t K, uint16_t (*mul)(uint16_t, uint16_t)) {
    const uint16_t J2 = mul(J, J), J4 = mul(J2, J2), J6 = mul(J2, J4);
    const uint16_t K2 = mul(K, K), K5 = mul(K, mul(K2, K2)), K7 = mul(K2, K5);
    return {J4, J6, mul(J2, J6), K5, K7, mul(K2, K7)};
}

struct State {
    uint16_t X, Y, V, W, S, T;
};

State ptPktCmnPrelude(Keys keys) {
    const Conditioned key = ptPktCmnByt(keys.J, keys.K);
    // P has four bits, so Q is at most 16 * 16 = 256 and fits.
    const auto Q = static_cast<uint16_t>((1 + key.P) * (1 + key.P));
    const Powers one = powers(key.U, key.L, ptPktCmnMul1);
    const Powers two = powers(key.U, key.L, ptPktCmnMul2);

    const Conditioned xy = ptPktCmnByt(one.J4 ^ two.J4, ptPktCmnMul2(one.K5 ^ two.K5, Q));
    const Conditioned vw = ptPktCmnByt(one.J6 ^ two.J6, one.K7 ^ two.K7);
    const Conditioned st = ptPktCmnByt(one.J8 ^ two.J8, one.K9 ^ two.K9);
    return {xy.U, xy.L, vw.U, vw.L, st.U, st.L};
}

// Both factors come from the old X and Y, held in locals, so updating X first does not disturb Y.
// The sums are cut to 16 bits on the way into the multiplication.
inline void ptPktCmnMainLoop(State& state, uint16_t block) {
    state.V = std::rotl(state.V, 1);
    const uint16_t E = state.V ^ state.W;
    const uint16_t X = state.X ^ block;
    const uint16_t Y = state.Y ^ block;
    state.X = ptPktCmnMul1(X, ((E + Y) | g_constants.A) & g_constants.C);
    state.Y = ptPktCmnMul2(Y, ((E + X) | g_constants.B) & g_constants.D);
}

// S and T take part only here, as two last blocks behind the message.
uint16_t ptPktCmnCoda(State& state) {
    ptPktCmnMainLoop(state, state.S);
    ptPktCmnMainLoop(state, state.T);
    return state.X ^ state.Y;
}

uint16_t authenticator(const Packet& packet, uint32_t source) {
    const PtPktHeader& header = packet.header;
    const bool partial = header.has(PT_PKT_FLAG_PART_MAC);

    // The source address is the key unless the packet's class calls for a fixed one.
    uint32_t key = source;
    if (header.message_class() == PT_PKT_CLASS_PPPP) key = g_constants.pppp_key;
    if (header.message_class() == PT_PKT_CLASS_MPMP) key = g_constants.mpmp_key;
    if (header.message_class() == PT_PKT_CLASS_CONTROL && header.has(PT_PKT_FLAG_ACK | PT_PKT_FLAG_NAK) && partial) {
        key = g_constants.control_key;
    }
    return ptPktCmnBuildMAC(packet.datagram, key, !partial);
}

// The sender of a NAT-test message cannot know yet where it will seem to come from, so it names its key.
uint32_t claimed_source(const ReceivedPacket& packet) {
    if (packet.header.message_class() != PT_PKT_CLASS_GENERAL || packet.sub_control() != SubControl::kNatTest) {
        return packet.source.address;
    }
    return ptPktCmnGetSTUNAddrTLV(packet.sub_control_tlvs(), PT_STUN_TLV_SRC_ADDR).value_or(packet.source).address;
}

}  // namespace

bool load_link_constants() {
    return load_mask("link_mask_a", g_constants.A) && load_mask("link_mask_b", g_constants.B) &&
           load_mask("link_mask_c", g_constants.C) && load_mask("link_mask_d", g_constants.D) &&
           load_key("link_key_control", g_constants.control_key) && load_key("link_key_pppp", g_constants.pppp_key) &&
           load_key("link_key_mpmp", g_constants.mpmp_key);
}

uint16_t ptPktCmnBuildChecksum(Bytes datagram) {
    // Unlike RFC 1071, peers expect the odd byte unshifted.
    const size_t even = datagram.size() & ~size_t{1};
    // A last byte of 0xAB counts as 0x00AB, not 0xAB00. With an even length this adds zero.
    const std::array<uint8_t, 2> odd{0, even == datagram.size() ? uint8_t{0} : datagram.back()};

    InternetChecksum sum;
    // The header from the checksum field on is left out, so neither field needs clearing before
    // the sum.
    sum.add(datagram.first(PtPktHeader::kChecksumOffset));
    return sum.add(datagram.first(even).subspan(PtPktHeader::kSize)).add(odd).result();
}

uint16_t ptPktCmnBuildMAC(Bytes datagram, uint32_t key_address, bool full) {
    State state = ptPktCmnPrelude(ptPktCmnBuildJK(Packet{datagram}.header, key_address));

    // The blocks run from the last to the first.
    size_t left = full ? datagram.size() : std::min(datagram.size(), kPartialCoverage);
    // An odd last byte forms a block of its own, which makes the rest even: of 21 bytes, byte 20
    // goes first, then the words at 18, 16 and so on down to 0.
    if (left % 2 != 0) ptPktCmnMainLoop(state, datagram[--left]);
    while (left != 0) {
        left -= 2;
        if (left != PtPktHeader::kMacOffset) ptPktCmnMainLoop(state, load_be16(&datagram[left]));
    }
    return ptPktCmnCoda(state);
}

void ptPktTxSetChecksum(MutableBytes datagram) {
    store_be16(&datagram[PtPktHeader::kChecksumOffset], ptPktCmnBuildChecksum(datagram));
}

// Call it after ptPktTxSetChecksum; a later change to the checksum invalidates the result.
void ptPktTxSetMAC(MutableBytes datagram, uint32_t source) {
    store_be16(&datagram[PtPktHeader::kMacOffset], authenticator(Packet{datagram}, source));
}

bool ptPktRxCheckPktValidity(const ReceivedPacket& packet) {
    const PtPktHeader& header = packet.header;
    // The length tests must stay in front: they guarantee a complete header before the checksum
    // slices the datagram.
    return header.Length <= kMaxPayload && packet.datagram.size() == PtPktHeader::kSize + header.Length &&
           header.Checksum == ptPktCmnBuildChecksum(packet.datagram) &&
           header.MAC == authenticator(packet, claimed_source(packet));
}

}  // namespace gw::syslink
