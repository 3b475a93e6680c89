// The two hooks through which every IPv4 packet of the board passes. Each holds the packet lock from start to end.
#pragma once

#include "kmod/kernel/network.h"

namespace gw::relay {

gwk_verdict if_prerouting_fn(gwk_packet* buffer, gwk_netdev* device);
gwk_verdict if_postrouting_fn(gwk_packet* buffer, gwk_netdev* device);

}  // namespace gw::relay
