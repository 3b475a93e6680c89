// The user side (T lines, states U0 to U25). A line has one data link, which layer 3 establishes before it sends.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

// A mailbox from layer 2.
void L3_TE_ServL2Message(const ISDN_MAILBOX& mailbox);

// The network's message for a call, and one with the global call reference.
void serve_network_message(Call& call, const Message& message);
void L3_GlobalCall(const Received& message);

// A message from the KORB.
void L3_US_ServMpMessage(Call& call, const Message& message);

void L3_TE_TimeOutProcess(Call& call, TimerId id, Run run);

// Begins the clearing of a call on layer 3's own account.
void disconnect(Call& call, Cause cause);

}  // namespace gw::isdn::l3
