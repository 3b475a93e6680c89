// The GWLNK message: call id (4), slot, the constant 2, code, body length (be16), body.
#pragma once

#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace gw::callctl {

// Four opaque bytes, held as they read little-endian.
using CallId = uint32_t;

inline constexpr CallId kPortZeroCallId = 0xDDCCBBAA;  // names port 0, whatever id that was given
inline constexpr CallId kRegistrationCallId = 0xFEFEFEFE;

inline constexpr size_t kGwlnkHeaderSize = 9;
inline constexpr size_t kGwlnkMaxSize = 1024;

struct T_GWLNK_MSG {
    CallId call_id = 0;
    uint8_t slot = 0;
    uint8_t code = 0;
    Bytes body;
};

// None when there are fewer bytes than the header says.
[[nodiscard]] std::optional<T_GWLNK_MSG> parse_gwlnk(Bytes bytes);
void write_gwlnk(ByteWriter& writer, const T_GWLNK_MSG& message);

// The trace's dump of a message, on the console.
void print_gwlnk(Bytes message);

}  // namespace gw::callctl
