// The agent's trace, on standard output. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace gw::lldp {

// A message's class: its bit in debug_level. kNormal has none and is always let through.
enum class Trace : uint8_t {
    kNormal = 0,
    kConfig = 0x01,
    kState = 0x02,
    kTlv = 0x04,
    kMsap = 0x08,
    kInterface = 0x10,
    kSnmp = 0x20,
    kAll = 0x40,
    kExcessive = 0x80,
};
inline constexpr unsigned kTraceClasses = 8;

// Nothing is written while this is off.
extern std::atomic<bool> lldptrace;
extern std::atomic<uint8_t> debug_level;

// Set or clear the lowest `count` classes.
void debug_set_flags(unsigned count);
void debug_reset_flags(unsigned count);

// One letter a class, "cstminex" in the order of their bits, or "A" for all.
void debug_alpha_set_flags(std::string_view letters);

[[gnu::format(printf, 2, 3)]] void debug_lldp_printf(Trace level, const char* format, ...);

// "01 80 c2 " on one line; and sixteen bytes a line, with offsets and characters.
void debug_hex_printf(Trace level, Bytes bytes);
void debug_hex_dump(Trace level, Bytes bytes);

// Appends "01 80 c2 ".
void debug_hex_strcat(std::string& text, Bytes bytes);
[[nodiscard]] std::string hex_text(Bytes bytes);

// "0180c2"
[[nodiscard]] std::string hex_digits(Bytes bytes);

}  // namespace gw::lldp
