// Periodic reports of packet, voice and fax counters, for up to five requests of network management at a time.
#pragma once

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/port.h"

namespace gw::callctl {

void Cmd_Stat_Req(IeList ies);

// Every 100 ticks: sends the reports that are due.
void step_statistics();

// The tear-down calls this while the port still has its DSP connection, on any thread: the requests that cover the
// port take its last counters, and count its next call from zero.
void collect_final_statistics(Port port);

// Logs the requests and the ports' block states. Any thread.
void dispNmsStatBuffer();

}  // namespace gw::callctl
