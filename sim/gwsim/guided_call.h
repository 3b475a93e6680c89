#pragma once

#include "sim/gwsim/peers.h"

namespace gw::sim {

// Places one call from the phone on line 0 and tells each step on standard output. True only if each end has heard the
// other's tone and the call has been cleared.
[[nodiscard]] bool place_guided_call(World& world, const Peers& peers);

}  // namespace gw::sim
