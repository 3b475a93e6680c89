// The messages of TEI management (Q.921 5.3.6): UI frames on SAPI 63.
#pragma once

#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace gw::isdn {

inline constexpr uint8_t kManagementEntityId = 0x0F;

inline constexpr uint8_t kFixedTei = 0;
inline constexpr uint8_t kFirstAutomaticTei = 64;
inline constexpr uint8_t kLastAutomaticTei = 126;

constexpr bool is_automatic(uint8_t tei) { return tei >= kFirstAutomaticTei && tei <= kLastAutomaticTei; }

enum class TeiMessageType : uint8_t {
    kIdentityRequest = 1,
    kIdentityAssigned,
    kIdentityDenied,
    kIdentityCheckRequest,
    kIdentityCheckResponse,
    kIdentityRemove,
    kIdentityVerify,
};

struct TeiMessage {
    uint8_t entity;
    uint16_t reference;
    TeiMessageType type;
    uint8_t tei;       // of the first action indicator; 127 is all, or any
    Bytes indicators;  // all of them, as on the line: a check response may name several TEIs
};

// Gets the whole frame. None when it is too short.
[[nodiscard]] std::optional<TeiMessage> parse_tei_message(Bytes frame);

void send_tei_message(uint8_t line, TeiMessageType type, uint16_t reference, uint8_t tei);

}  // namespace gw::isdn
