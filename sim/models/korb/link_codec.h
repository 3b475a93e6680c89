// The KORB's own reading of a system-link datagram. Addresses are in host order.
#pragma once

#include <optional>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::korb {

using Buffer = std::vector<uint8_t>;

struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
};

inline constexpr uint16_t kLinkPort = 5588;
inline constexpr Endpoint kLinkGroup{0xEF141332, 6254};  // 239.20.19.50

inline constexpr uint8_t kSenderKorb = 0x21;
inline constexpr uint8_t kSenderBoard = 0x22;

// Message types: the class in the upper half, the kind in the lower.
inline constexpr uint8_t kControlEvent = 0x12;
inline constexpr uint8_t kMpppCommand = 0x21;
inline constexpr uint8_t kMpppEvent = 0x22;
inline constexpr uint8_t kMpppRequest = 0x23;
inline constexpr uint8_t kMpppReply = 0x24;
inline constexpr uint8_t kPpppCommand = 0x31;
inline constexpr uint8_t kGeneralRequest = 0x53;
inline constexpr uint8_t kGeneralReply = 0x54;

inline constexpr uint8_t kFlagAck = 0x01;
inline constexpr uint8_t kFlagNak = 0x02;
inline constexpr uint8_t kFlagNeedAck = 0x04;
inline constexpr uint8_t kFlagMulticast = 0x08;
inline constexpr uint8_t kFlagEchoRequest = 0x10;
inline constexpr uint8_t kFlagEchoReply = 0x20;
inline constexpr uint8_t kFlagSubControl = 0x40;
inline constexpr uint8_t kFlagPartialMac = 0x80;

// What all nodes of a system share; the factory values.
struct LinkConstants {
    uint16_t a = 0x0801;
    uint16_t b = 0x4021;
    uint16_t c = 0x7FDF;
    uint16_t d = 0xFBFF;
    uint32_t control_key = 0xC000020B;  // 192.0.2.11
    uint32_t pppp_key = 0xC6336416;     // 198.51.100.22
    uint32_t mpmp_key = 0xCB007121;     // 203.0.113.33
};

struct Packet {
    uint8_t version = 18;
    uint8_t sender = kSenderKorb;
    uint8_t type = kMpppCommand;
    uint8_t flags = 0;
    uint16_t sequence = 0;
    uint16_t reference = 0xFFFF;
    Buffer payload;

    [[nodiscard]] bool has(uint8_t flag) const { return (flags & flag) != 0; }
    [[nodiscard]] bool is_nat_test() const;
};

// `source` is the address from which the receiver will see the datagram come.
[[nodiscard]] Buffer encode(const Packet& packet, uint32_t source, const LinkConstants& constants = {});

struct Decoded {
    Packet packet;
    bool valid = false;  // length, checksum and authenticator
};

// None when there is not even a header.
[[nodiscard]] std::optional<Decoded> decode(Bytes datagram, uint32_t source, const LinkConstants& constants = {});

// The payload that carries several GWLNK messages in one command.
[[nodiscard]] Buffer make_batch(const std::vector<Buffer>& messages);

// The address TLVs of the NAT test.
void append_nat_address(Buffer& payload, uint8_t type, Endpoint value);
[[nodiscard]] std::optional<Endpoint> find_nat_address(const Buffer& payload, uint8_t type);

}  // namespace gw::sim::korb
