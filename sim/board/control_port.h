#pragma once

namespace gw::sim {

// Serves sim/control on the socket that the world has passed in. A client sends one line and shuts its side down; it
// gets '+' and the answer, or '-'. Adds these controls:
//     proc NAME           reads a file of /proc/driver
//     proc NAME TEXT...   writes one
//     board ticks         passes of the main loop so far
//     board allocations   blocks and packets that the modules hold
void start_control_port();

}  // namespace gw::sim
