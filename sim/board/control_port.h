#pragma once

#include "sim/control/control.h"

namespace gw::sim {

// Serves sim/control on the socket that the world has passed in. A client sends one line and shuts its side down; it
// gets '+' and the answer, or '-'.
using ControlAnswerer = std::function<std::optional<std::string>(std::string_view line)>;
void start_control_port(ControlAnswerer answer);

// Adds these controls:
//     proc NAME           reads a file of /proc/driver
//     proc NAME TEXT...   writes one
//     board ticks         passes of the main loop so far
//     board allocations   blocks and packets that the modules hold
//     board heap          bytes in use, by firmware and models
//     board timers        cells in use in the timer pools of ISDN layers 1, 2 and 3
void add_board_controls();

}  // namespace gw::sim
