// The shell's line editor. It needs no more of a terminal than the backspace and the bell.
#pragma once

#include "app/maint/input/command_line.h"
#include "app/maint/input/keyboard.h"

namespace gw::maint {

// Reads one line behind a prompt that has been printed. Ctrl-C gives kCancelled. `line` is empty unless kDone.
[[nodiscard]] ReadResult readline(CommandLine& context, Ticks timeout, std::string& line);

}  // namespace gw::maint
