// What the console's commands print, beyond core::mt_printf.
#pragma once

#include <string_view>

namespace gw::maint {

// Prints a text of any length on channel 0, as data. Where mt_printf would cut it, this waits for the line monitor to
// make room; it gives up when the line has taken nothing for two seconds.
void mnt_DumpPrint(std::string_view text);

inline constexpr std::string_view szBadInput = "\a\a\t Bad input!\n\r";

inline void print_bad_input() { mnt_DumpPrint(szBadInput); }

}  // namespace gw::maint
