// Layer 3's console output. All but the last two print only while the layer's trace is on.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

void L3_ConsoleOutInputMessage(uint8_t bch, Bytes message);
void L3_ConsoleOutOutputMessage(uint8_t bch, Bytes message);
void L3_ConsoleOutErrorMessage(const Received& message);
void L3_PrintMessageError(const Call& call, const char* name);
void trace_network_timeout(const Call& call, TimerId id, Run run);

void PrtHexStr(Bytes bytes);

// The layer's diagnostic notes. They are kept in the code for whoever needs them while debugging, and go nowhere.
[[gnu::format(printf, 1, 2)]] void L3_Printf(const char* format, ...);

// The first Cause of the message, from its length octet on; none when it has none, or only a cut or empty one.
[[nodiscard]] std::optional<Bytes> L3_MsgHasCauseMsg(const Message& message);

// Prints the length and the contents of the message's Cause, if it has one of at most 30 octets, trace or not.
void L3_SaveCause(const Message& message);

}  // namespace gw::isdn::l3
