// What layer 3 sends to layer 2, and what it holds back while a T line's data link is down.
//
// A message that layer 2's queue refuses is counted and lost; the call goes on as if it had been sent.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

extern std::array<uint16_t, core::kMaxLines> l2queueingerrcnt;

void init_transmission();

void L3_SetLineEstablish(uint8_t line);
void L3_SetLineRelease(uint8_t line);
[[nodiscard]] bool L3_IsLineEstablished(uint8_t line);

void L3_SendL2Primitive(uint8_t bch, uint8_t tei, MailboxId primitive);

// With the call's call reference, to its TEI or to the one given. On a T line whose link is down the message waits,
// and the link is asked for.
void L3_SendL2Message(const Call& call, MessageType type, Bytes ies = {});
void L3_SendL2Message(const Call& call, MessageType type, Bytes ies, uint8_t tei);

// The same with the global call reference, in answer to `request`.
void L3_SendGlobalL2Message(const Received& request, MessageType type, Bytes ies);

// To all terminals, in a UI frame.
void L3_SendL2MsgUdata(const Call& call, MessageType type, Bytes ies);

// From a terminal's process, with the call reference of the broadcast SETUP.
void L3_SendL2MsgFromInd(const Call& call, MessageType type, Bytes ies, uint8_t tei);

// The messages that wait for the link: at most two for each B channel, the newest.
void L3_ProcessSavedMb(uint8_t bch, uint8_t tei);
void L3_ClearSaveMailBoxInThisLine(uint8_t line);

// The IEs of the B channel's last own SETUP, for T303 to send again.
void keep_setup(const Call& call, Bytes ies);
[[nodiscard]] Bytes kept_setup(const Call& call);

// The common step of the state tables: the KORB's message goes to the peer with its IEs unchanged.
void pass_on(Call& call, const Message& message, const Transition& transition);
void pass_only(Call& call, const Message& message);
void pass_on_and_clear(Call& call, const Message& message);

// Sends a message of layer 3's own, with nothing but a Cause.
void send_with_cause(Call& call, MessageType type, Cause cause, const Transition& transition = {});

}  // namespace gw::isdn::l3
