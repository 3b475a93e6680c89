// What layer 3 tells the KORB. Nothing is sent for a blocked circuit.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

// The reasons of GWS_EVT_Q931_ERROR.
enum class Failure : uint8_t {
    kCallLost = 0,  // with the terminal's link or TEI, or by a RESTART
    kLinkReleased = 2,
    kLinkReestablished = 3,
    kLinkNotRestored = 4,
    kIncompatibleState = 5,
    kSetupFailed = 12,
    kChannelBusy = 13,
};

// The message from its type on, under its transfer code. A type that has none is not reported.
void L3_SendVarMsgToMp(const Call& call, const Message& message);
void L3_SendMsgToMP(const Call& call, Failure reason);

// The common steps of the state tables: the peer's message goes to the KORB with its IEs unchanged.
void report(Call& call, const Message& message, const Transition& transition = {});
void report_only(Call& call, const Message& message);
void report_and_clear(Call& call, const Message& message);
void fail_and_clear(Call& call, Failure reason);

// Events of the board's own making, where the KORB expects a message that no peer sends.
[[nodiscard]] Message L3_MakeReleaseMessage();
[[nodiscard]] Message L3_MakeReleaseCompMessage();

}  // namespace gw::isdn::l3
