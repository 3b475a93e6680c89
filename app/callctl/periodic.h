// Call control has no thread: its timers count the main loop's ticks, and other threads leave it their work in flags.
#pragma once

#include "app/callctl/port.h"

namespace gw::callctl {

// Once a tick, except during a firmware download.
void ProcessISDM();

// Once a tick: acts on the fax tones that the DSP has reported.
void ProcessCallBackDctl();

// Has the port's DSP connection destroyed on the next tick. Any thread.
void Gateway_Destroy_Channel(Port port);

}  // namespace gw::callctl
