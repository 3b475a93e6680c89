// The ports that the agent serves, and the loop that drives their state machines.
#pragma once

#include <vector>

#include "app/lldp/port.h"
#include "platform/clock.h"

namespace gw::lldp {

struct EventLoop {
    std::vector<lldp_port> lldp_ports;
    platform::Duration next_tick{};
};

// Makes a port for eth0, which sends its first LLDPDU at once unless LLDP is off.
[[nodiscard]] EventLoop initializeLLDP();

// Waits for a frame or the next tick, and runs the machines. There is one tick for each second that has passed, however
// many frames come.
void run_pass(EventLoop& loop);

}  // namespace gw::lldp
