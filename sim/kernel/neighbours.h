// Routing and address resolution for what the module sends. The board's IP stack does its own.
#pragma once

#include "common/packet_headers.h"

namespace gw::sim::kernel {

// An ARP packet that eth0 has received. Under the packet lock.
void learn_neighbour(const ArpPacket& arp);

}  // namespace gw::sim::kernel
