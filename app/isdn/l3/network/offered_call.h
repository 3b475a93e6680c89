// The global process of a call that is offered to the bus: what it makes of its terminals' progress, and its end.
#pragma once

#include "app/isdn/l3/network/terminal_processes.h"

namespace gw::isdn::l3 {

// `message` always names the terminal. Its type is 0 when the indication carries no message.
void L3_NT_SubProcessIndProcess(Call& call, Indication indication, const Message& message);

// Releases every terminal and gives the KORB `event`. While T312 runs the call stays in N22, to release terminals that
// answer late.
void withdraw_offer(Call& call, const Message& event);

// Ends the call with a RELEASE event once no terminal has a process.
void L3_N7N9T312AndIntRelCommon(Call& call);

}  // namespace gw::isdn::l3
