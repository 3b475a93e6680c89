// Call control has no thread: its timers count the main loop's ticks.
#pragma once

#include "app/callctl/outcome.h"

namespace gw::callctl {

// Once a tick, except during a firmware download.
Outcome ProcessISDM();

}  // namespace gw::callctl
