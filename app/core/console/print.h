// Printing to the console's channels and reading its keys, from any thread.
//
// A text is cut at 2047 characters. Printing a text never waits; what is printed before the channels are open is lost.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gw::core {

// Channel 0: the serial console, or the TCP line that has taken it over. Both return the bytes queued.
[[gnu::format(printf, 1, 2)]] int mt_printf(const char* format, ...);
int mt_putstring(std::string_view text);

// Waits while the channel is full.
int mt_putchar(uint8_t byte);

// Never waits.
[[nodiscard]] std::optional<uint8_t> mt_getchar();

// Discards the keys that have not been read.
void mt_flush();

// Channel 0, but only while nobody is logged in.
[[gnu::format(printf, 1, 2)]] int lm_printf(const char* format, ...);

// Channel 1, for media traces; the second puts "RAW-" in front.
[[gnu::format(printf, 1, 2)]] int vm_printf(const char* format, ...);
[[gnu::format(printf, 1, 2)]] int vm_printf_raw(const char* format, ...);
[[gnu::format(printf, 1, 2)]] int dm_printf(const char* format, ...);
[[gnu::format(printf, 1, 2)]] int vp_printf(const char* format, ...);

// Channel 2, for the web server; puts "[HTTP] " in front.
[[gnu::format(printf, 1, 2)]] int ht_printf(const char* format, ...);

// Straight to a line, past the channels.
[[gnu::format(printf, 2, 3)]] void COMM_printf(int line, const char* format, ...);

}  // namespace gw::core
