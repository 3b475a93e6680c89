#pragma once

namespace gw::sim {

// Puts the transceivers on the bus, connects them to the lines and lets them run. After start_gpio() and before
// start_line_ports(). Adds the control "peb" (sim/platform/transceiver_bank.h).
void start_transceivers();

}  // namespace gw::sim
