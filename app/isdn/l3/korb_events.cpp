/*
 * Turns layer-3 messages and failures into events for the KORB, addressed by the call's B channel.
 * The reporting functions first send the event and then change or clear the call, so the event
 * goes out while the call is still as the message found it. The two makers at the end supply
 * messages that can be reported as if a peer had sent them.
 */
#include "app/isdn/l3/korb_events.h"

#include "app/callctl/gwlnk/codes.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/isdn/l1l2/transfer_codes.h"

namespace gw::isdn::l3 {

void L3_SendVarMsgToMp(const Call& call, const Message& message) {
    const uint8_t code = COM_FindMsgTypeToEvt(raw(message.type));
    // Code 0 means that the type has no transfer code. The caller's transition or clearing still
    // goes ahead.
    if (code == 0) return;

    std::array<uint8_t, sizeof ISDN_MAILBOX::message> body;
    // The body is the type octet followed by the IEs. The TEI is not part of it.
    callctl::ISDB_SendEventToKORP(call.bch, code, ByteWriter{body}.u8(raw(message.type)).bytes(message.ies).written());
}

void L3_SendMsgToMP(const Call& call, Failure reason) {
    callctl::ISDB_SendEventToKORP(call.bch, callctl::GWS_EVT_Q931_ERROR, std::array<uint8_t, 2>{raw(reason), 0});
}

void report(Call& call, const Message& message, const Transition& transition) {
    L3_SendVarMsgToMp(call, message);
    apply(call, transition);

    // A peer sends these twice and then forgets the call without a word. If the KORB has missed them, nothing else
    // would ever free the channel.
    if (message.type == MessageType::SETUP || message.type == MessageType::RELEASE) start_timer(call, TimerId::T_KORB);
}

void report_only(Call& call, const Message& message) { report(call, message); }

void report_and_clear(Call& call, const Message& message) {
    L3_SendVarMsgToMp(call, message);
    L3_ClearStateNCr(call);
}

void fail_and_clear(Call& call, Failure reason) {
    L3_SendMsgToMP(call, reason);
    L3_ClearStateNCr(call);
}

Message L3_MakeReleaseMessage() {
    // Message only views its bytes, so the cause must be static; a local array would be gone when
    // the caller reads it.
    static constexpr auto kCause = L3_MakeInfoCause(Cause::kRequestedChannelNotAvailable);
    return {MessageType::RELEASE, kCause};
}

Message L3_MakeReleaseCompMessage() { return {MessageType::RELEASE_COMPLETE}; }

}  // namespace gw::isdn::l3
