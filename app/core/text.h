// Numbers and addresses to and from text.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/packet_headers.h"

namespace gw::core {

[[nodiscard, gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...);
[[nodiscard, gnu::format(printf, 1, 0)]] std::string vformat(const char* pattern, va_list arguments);

// Copies as much as fits, always with a terminator.
void copy_text(std::span<char> to, std::string_view from);

inline std::string_view as_text(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Takes the next line, with its line feed, off the front of `text`.
[[nodiscard]] std::string_view take_line(std::string_view& text);

// The whole text must be the number.
[[nodiscard]] std::optional<uint32_t> parse_number(std::string_view text, int base = 10);

// Dotted quads, in host order.
[[nodiscard]] std::optional<uint32_t> ipv4_inet_atoh(std::string_view text);
[[nodiscard]] std::string ipv4_inet_htoa(uint32_t address);

// "02:00:00:00:00:05"
[[nodiscard]] std::string mac_to_text(const MacAddress& mac);

// Two upper-case digits a byte, without separators.
[[nodiscard]] std::string ConvertBufToHex(Bytes bytes);

}  // namespace gw::core
