#pragma once

#include "sim/host/check.h"

namespace gw::sim {

// Packet sockets on either side of the user-space kernel.
struct EthernetPorts {
    Descriptor wire;   // the LAN cable
    Descriptor stack;  // the other end of eth0
};

// Moves the process into a network namespace of its own with eth0 and eth1, and gives eth0 the addresses of the boot
// environment, as the boot scripts do. Before any thread starts.
[[nodiscard]] EthernetPorts create_interfaces();

// Starts carrying frames between the two, through the hooks.
void start_ethernet(EthernetPorts ports);

}  // namespace gw::sim
