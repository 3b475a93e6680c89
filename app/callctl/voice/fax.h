// Fax: a voice call that turns into T.38.
//
//     DSP                 board                   KORB
//      | -- fax tone ------> | -- event 74: tone --> |
//      |                     | <------ command 96 -- |
//      | <-- switch to T.38  | -- event 74: 0xFD --> |   not on a ZT system
//      | -- switched ------> |
//      | <-- addresses, on   |                           on a thread of its own
//      |                     | -- event 74: 0xFD --> |
//
// The connection stays a fax connection until its tear-down. Callers hold lock_calls() unless noted.
#pragma once

#include "app/callctl/voice/port.h"

namespace gw::callctl {

// A switch has been asked for, with whatever outcome: voice connects no longer apply.
[[nodiscard]] bool t38_switch_requested(Port port);

// For the completion of any request, without the lock. True when it was the port's switch.
bool complete_t38_switch(Port port, uint32_t request, bool succeeded, int status);

// Acts on a fax tone that has ended, and reports a fax connection that has been enabled.
void report_fax_events(Port port);

// Joins the port's fax threads that have ended.
void General_Gateway_SetFaxIPUDP(Port port);

void reset_fax(Port port);

}  // namespace gw::callctl
