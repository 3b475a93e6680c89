// The network side (S lines, states N0 to N25). Every call of the KORB's is offered to the whole bus; see
// terminal_processes.h.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

// A mailbox from layer 2.
void L3_NT_ServL2Message(const ISDN_MAILBOX& mailbox);

// A terminal's message that no per-terminal process claims.
void L3_NT_GlobalMessageProcess(Call& call, const Message& message);

// A message from the KORB.
void L3_NS_ServMpMessage(Call& call, const Message& message);

// The expiry of one of the call's own timers.
void L3_NT_TimeOutProcess(Call& call, TimerId id, Run run);

}  // namespace gw::isdn::l3
