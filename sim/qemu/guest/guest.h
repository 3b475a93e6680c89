// The parts of gwmain-guest around the firmware.
#pragma once

#include <filesystem>

#include "sim/qemu/tunnel.h"

namespace gw::sim {

// Sends every change to the files below `state` to the host, a few times a second. Before the process changes its root.
void start_file_mirror(const std::filesystem::path& state, Tunnel& tunnel);

// Sends the last changes and ends the process, and with it the guest.
void power_down(int status);

// Loads the helper module, and runs its chips against the lines until their watchdog expires. Before
// start_line_ports().
void start_chips(unsigned lines);

}  // namespace gw::sim
