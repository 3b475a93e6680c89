// Which streams of a port are connected, and to whom. streams.cpp has the connect and disconnect commands.
// Callers hold lock_calls().
#pragma once

#include "app/callctl/voice/port.h"

namespace gw::callctl {

// The leg of the port's latest connect, which is the one that fax uses.
[[nodiscard]] Leg current_leg(Port port);

[[nodiscard]] bool is_connected(Port port, Stream stream);

// Zeros when there is none.
[[nodiscard]] Endpoint far_party_of(Port port);

// For the tear-down: the first takes all of the port out of netfwd, the second forgets it.
void release_streams(Port port);
void reset_streams(Port port);

}  // namespace gw::callctl
