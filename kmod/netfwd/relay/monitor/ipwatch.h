// The address-conflict watch: records the hosts whose ARP requests probe for, or claim, an address of the board.
#pragma once

#include "common/abi/netfwd_monitor.h"

namespace gw::relay {

// On, with its /proc file but without the ARP hook.
[[nodiscard]] bool ipwatch_create();
void ipwatch_destroy();

// abi::kWatchOn and abi::kWatchArp. Switching off takes the /proc file away until the next load. Sleeps.
[[nodiscard]] int ipwatch_setup(uint32_t mode);

// Removes the newest record. Under the packet lock.
[[nodiscard]] int take_detection(abi::ipwatch_detect& record);

}  // namespace gw::relay
