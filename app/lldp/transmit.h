// The board's LLDPDUs and the transmit state machine (IEEE 802.1AB-2005 section 10.5.4).
#pragma once

#include "app/lldp/port.h"

namespace gw::lldp {

void txInitializeLLDP(lldp_port& port);
void txChangeToState(lldp_port& port, TxState state);

// Once a tick.
void txStatemachineRun(lldp_port& port);

// Both build a frame in tx.frame. A TLV that does not fit is left out.
void mibConstrInfoLLDPDU(lldp_port& port);
void mibConstrShutdownLLDPDU(lldp_port& port);

// Sends it. A failure is not tried again, and counts as a frame.
void txFrame(lldp_port& port);

}  // namespace gw::lldp
