#pragma once

#include "app/lldp/port.h"

namespace gw::lldp {

// Checks a frame, from its Ethernet header on, caches its sender and applies its network policy. Returns the number of
// errors found.
//
// Errors do not keep a neighbour out of the cache. A policy, though, counts only in a frame that is sent to the LLDP
// group and begins with the three mandatory TLVs: no switch forwards those, so it is the switch's own.
unsigned rxProcessFrame(lldp_port& port, Bytes bytes);

}  // namespace gw::lldp
