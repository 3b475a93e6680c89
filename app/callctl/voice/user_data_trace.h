// The user-data trace: the DSP copies a channel's samples and packets to a PC. Callers hold lock_calls().
#pragma once

#include "app/callctl/voice/port.h"

namespace gw::callctl {

// For a new voice connection and a new fax connection. They do nothing unless g_udtrace asks for the port.
void arm_trace(Port port);
void arm_fax_trace(Port port);

// Also when the request has been withdrawn in the meantime.
void disarm_trace(Port port);

}  // namespace gw::callctl
