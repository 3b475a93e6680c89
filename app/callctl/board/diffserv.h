// The DSCP of voice and signalling (RFC 2474). The configuration holds it as a per-hop behaviour.
#pragma once

#include <cstdint>

namespace gw::callctl {

// The TOS byte that the system link starts with.
extern uint8_t g_ucRtpDSCPParam;

void _InitializeDiffServParam();

// The KORB's order: in use at once, and stored. 255 keeps the value in use, and switches DiffServ off from the next
// start on.
void change_dscp(uint8_t dscp);

// Stores and commits only.
void SetDiffServCodePointAll(uint8_t dscp);

}  // namespace gw::callctl
