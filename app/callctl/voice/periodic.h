// The voice calls' share of the main loop's tick.
#pragma once

#include "app/callctl/voice/port.h"

namespace gw::callctl {

// For ProcessISDM, between the NMS timers and the poll watch: paces queued DTMF digits, runs out the times for which
// a direction is muted, carries out requested tear-downs and reaps fax threads.
void run_call_timers();

// Acts on the fax tones that the DSP has heard and reports the start of T.38. Runs during a download too.
void ProcessCallBackDctl();

// Has the port's DSP connection destroyed on the next tick, unless the B channels are looped back. Any thread; never
// waits.
void Gateway_Destroy_Channel(Port port);

}  // namespace gw::callctl
