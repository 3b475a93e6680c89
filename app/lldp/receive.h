// The receive state machine (IEEE 802.1AB-2005 section 10.5.5).
//
// A run makes one step, and a frame takes three: RX_FRAME, UPDATE_INFO, RX_WAIT_FOR_FRAME. A frame that comes meanwhile
// waits in rx.frame until a newer one replaces it.
#pragma once

#include "app/lldp/port.h"

namespace gw::lldp {

void rxInitializeLLDP(lldp_port& port);

// Once a tick, and once for every frame read.
void rxStatemachineRun(lldp_port& port);

}  // namespace gw::lldp
