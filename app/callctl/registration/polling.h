// Is the KORB still there? It polls the board; in remote mode the board polls until the KORB does. After 14000 ticks
// of silence a board with calls registers again, and one without restarts.
#pragma once

#include "app/callctl/outcome.h"
#include "app/callctl/port.h"
#include "common/bytes.h"

namespace gw::callctl {

void Cmd_Polling(Port port, Bytes body);

// Any thread.
void Polling_Ack(Port port);

// Starts the watch over the KORB's polls from the beginning, or stops it. Tells whether it was running.
bool set_poll_watch(bool running);

// One tick.
Outcome watch_polls();

}  // namespace gw::callctl
