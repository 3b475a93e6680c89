// LAPD frames (Q.921 clause 3), from the address on and without FCS.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::phone {

using Octets = std::vector<uint8_t>;

// What the model plays. A terminal faces a board in NT mode, an exchange one in TE mode.
enum class Side : uint8_t { kTerminal, kExchange };

inline constexpr uint8_t kSapiCallControl = 0;
inline constexpr uint8_t kSapiManagement = 63;
inline constexpr uint8_t kFirstAutomaticTei = 64;
inline constexpr uint8_t kGroupTei = 127;

struct Frame {
    // The first control octet, less the sequence number and the P/F bit.
    enum class Kind : uint8_t {
        kI = 0x00,
        kRr = 0x01,
        kRnr = 0x05,
        kRej = 0x09,
        kUi = 0x03,
        kDm = 0x0F,
        kDisc = 0x43,
        kUa = 0x63,
        kSabme = 0x6F,
        kFrmr = 0x87,
        kXid = 0xAF,
    };

    Kind kind = Kind::kUi;
    bool command = true;
    bool poll_final = false;
    uint8_t sapi = kSapiCallControl;
    uint8_t tei = kGroupTei;
    uint8_t ns = 0;
    uint8_t nr = 0;
    Octets information{};
};

// The C/R bit depends on who sends (3.3.2).
[[nodiscard]] Octets encode(const Frame& frame, Side sender);
[[nodiscard]] std::optional<Frame> decode_frame(Bytes octets, Side sender);

}  // namespace gw::sim::phone
