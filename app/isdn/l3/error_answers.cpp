/*
 * Sends the answers that error handling calls for, along two paths. A message without a valid call
 * is answered through a scratch control box built from the message itself, so no real call is read
 * for addressing or changed. A message that reached a call is answered on that call with the
 * sender's TEI, and the functions that end the call clear it only after the answer has been sent.
 */
#include "app/isdn/l3/error_answers.h"

#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {

using enum MessageType;

void L3_SendReleaseCompleteMessage(const Received& message, Cause cause) {
    L3_SendL2Message(L3_GetTmpControlBox(message), RELEASE_COMPLETE, L3_MakeInfoCause(cause));
}

// Call state stands before Cause here, against the order of 4.5.1.
void L3_SendL2StatusMsg(const Call& call, const Received& message, uint8_t call_reference) {
    Call scratch = L3_GetTmpControlBox(message);
    // Only the copy takes over the channel and the reference. `call` supplies its state for the
    // answer and stays unchanged.
    scratch.bch = call.bch;
    scratch.call_reference = call_reference;
    L3_SendL2Message(scratch, STATUS,
                     join(L3_MakeInfoCallStatus(call.state), L3_MakeInfoCause(Cause::kInvalidCallReference)));
}

void L3_InvalidCrReceivedProc(const Received& message) {
    if (message.type == STATUS) {
        Call scratch = L3_GetTmpControlBox(message);
        // STATUS is judged by the state it reports, as for an idle call. RELEASE COMPLETE gets no
        // answer at all, since two sides that answered each other's would not stop.
        answer_status_when_idle(scratch, message);
    } else if (message.type != RELEASE_COMPLETE) {
        L3_SendReleaseCompleteMessage(message, Cause::kInvalidCallReference);
    }
}

void L3_L2UnexpectedMessage(Call& call, const Message& message) {
    // A call in progress survives an unexpected message: it gets STATUS and keeps its state. Only
    // an idle one is cleared below.
    if (!call.idle()) return send_status(call, message, Cause::kMessageNotCompatibleOrUnknown);
    L3_SendL2Message(call, RELEASE_COMPLETE, L3_MakeInfoCause(Cause::kMessageNotCompatibleOrUnknown), message.tei);
    L3_ClearStateNCr(call);
}

void send_status(const Call& call, const Message& message, Cause cause, Location location) {
    L3_SendL2Message(call, STATUS, join(L3_MakeInfoCause(cause, location), L3_MakeInfoCallStatus(call.state)),
                     message.tei);
}

void answer_status_when_idle(Call& call, const Message& status) {
    // A STATUS without a Call state counts as null and is left unanswered. One that reports state
    // 10 while this side is idle gets RELEASE COMPLETE with cause 101.
    if (find_call_state(status).value_or(CallState::kNull) == CallState::kNull) return;
    L3_SendL2Message(call, RELEASE_COMPLETE, kIncompatibleStatus, status.tei);
}

void complete_release_and_clear(Call& call, const Message& release) {
    L3_SendL2Message(call, RELEASE_COMPLETE, {}, release.tei);
    L3_ClearStateNCr(call);
}

}  // namespace gw::isdn::l3
