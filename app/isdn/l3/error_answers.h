// The answers to messages that belong to no call or do not fit its state (Q.931 5.8). Each goes to the sender.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

void L3_SendReleaseCompleteMessage(const Received& message, Cause cause);

// STATUS with cause 81 and the state of `call`, under the given call reference.
void L3_SendL2StatusMsg(const Call& call, const Received& message, uint8_t call_reference);

void L3_InvalidCrReceivedProc(const Received& message);
void L3_L2UnexpectedMessage(Call& call, const Message& message);

// STATUS with the cause and the call's state.
void send_status(const Call& call, const Message& message, Cause cause, Location location = Location::kUser);

// The cells of the null state that are the same on both sides.
void answer_status_when_idle(Call& call, const Message& status);
void complete_release_and_clear(Call& call, const Message& release);

}  // namespace gw::isdn::l3
