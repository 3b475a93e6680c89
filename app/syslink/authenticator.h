// The packet's checksum and its 16-bit authenticator: the Message Authenticator Algorithm of ISO 8731-2 with every
// 32-bit quantity cut to 16 bits. Both work on the caller's stack, so any thread may use them at any time.
#pragma once

#include "app/syslink/packet.h"

namespace gw::syslink {

// Reads the masks and key addresses from the settings, before the stack's threads start. False when one is missing
// or malformed.
[[nodiscard]] bool load_link_constants();

// Of a whole datagram, which has at least its header.
[[nodiscard]] uint16_t ptPktCmnBuildChecksum(Bytes datagram);
[[nodiscard]] uint16_t ptPktCmnBuildMAC(Bytes datagram, uint32_t key_address, bool full);

// `source` is the address that the receiver will see; some classes of packet use a fixed key in its place.
void ptPktTxSetChecksum(MutableBytes datagram);
void ptPktTxSetMAC(MutableBytes datagram, uint32_t source);

[[nodiscard]] bool ptPktRxCheckPktValidity(const ReceivedPacket& packet);

struct WordPair {
    uint16_t U;
    uint16_t L;
};

constexpr WordPair ptPktCmnMul16(uint16_t a, uint16_t b) {
    const uint32_t product = uint32_t{a} * b;
    return {static_cast<uint16_t>(product >> 16), static_cast<uint16_t>(product)};
}

// Multiplication modulo 65535. Like the next two, it may leave the result unreduced.
constexpr uint16_t ptPktCmnMul1(uint16_t a, uint16_t b) {
    const WordPair product = ptPktCmnMul16(a, b);
    const uint32_t sum = uint32_t{product.U} + product.L;
    return static_cast<uint16_t>(sum + (sum >> 16));
}

// Multiplication modulo 65534.
constexpr uint16_t ptPktCmnMul2(uint16_t a, uint16_t b) {
    const WordPair product = ptPktCmnMul16(a, b);
    const uint32_t sum = static_cast<uint16_t>(2 * product.U + 2 * (product.U >> 15)) + uint32_t{product.L};
    return static_cast<uint16_t>(sum + 2 * (sum >> 16));
}

// The standard's short cut, right only when a factor is below 32768. Peers use the full form in the main loop.
constexpr uint16_t ptPktCmnMul2A(uint16_t a, uint16_t b) {
    const WordPair product = ptPktCmnMul16(a, b);
    const uint32_t sum = static_cast<uint16_t>(2 * product.U) + uint32_t{product.L};
    return static_cast<uint16_t>(sum + 2 * (sum >> 16));
}

}  // namespace gw::syslink
