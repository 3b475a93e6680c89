// The board kernel's CSME socket family, which carries commands to the DSP over Ethernet and its answers back.
// Framing and acknowledgements are the kernel's; messages keep their order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/packet_headers.h"

namespace gw::platform {

inline constexpr uint16_t AF_CSME = 27;
inline constexpr uint16_t ETH_P_CSME = 0x889B;

enum class CsmeMessageType : uint16_t { kCommand = 1, kOtherHostLayout = 2, kOtherRawLayout = 3 };

struct SockaddrCsme {
    uint16_t family = AF_CSME;
    std::array<uint8_t, 2> protocol{ETH_P_CSME >> 8, ETH_P_CSME & 0xFF};
    uint32_t interface_index = 0;
    MacAddress destination{};
    MacAddress source{};  // the host's when sending, the DSP's when receiving
    CsmeMessageType type = CsmeMessageType::kCommand;
    uint16_t channel = 0;  // the DSP's channel id; 0xFFFF is its supervisor
};
static_assert(sizeof(SockaddrCsme) == 24 && offsetof(SockaddrCsme, source) == 14 && offsetof(SockaddrCsme, type) == 20);

// The value of the socket option that makes a DSP known to the kernel.
struct CSME_ADD_TARGET {
    MacAddress mac{};
    uint16_t reserved = 0;
    uint32_t interface_index = 0;
    uint8_t no_acknowledgement = 0;
    std::array<uint8_t, 3> padding{};
};
static_assert(sizeof(CSME_ADD_TARGET) == 16 && offsetof(CSME_ADD_TARGET, no_acknowledgement) == 12);

// One command a buffer: u8 Index, u8 Length, u8 class, u8 type, u16 function code, u16 N, then N words, the first of
// which is reserved. All words are in host order.
using CsmeCmdRecord = std::array<uint8_t, 1508>;
inline constexpr size_t kCsmeMaxRecords = 11;

// A descriptor that poll(2) works on, or -1.
[[nodiscard]] int csme_open();
[[nodiscard]] bool csme_close(int socket);

[[nodiscard]] bool csme_add_target(int socket, const CSME_ADD_TARGET& target);

// Sends one whole message of 1 to kCsmeMaxRecords commands. Any thread may call it, and it never blocks.
[[nodiscard]] bool csme_send(int socket, const SockaddrCsme& to, std::span<const CsmeCmdRecord> records);

// Takes one message from a readable socket and returns its number of commands; 0 when there was none. That number and
// the records are the DSP's word: the caller checks them.
[[nodiscard]] size_t csme_receive(int socket, SockaddrCsme& from, std::span<CsmeCmdRecord, kCsmeMaxRecords> records);

}  // namespace gw::platform
