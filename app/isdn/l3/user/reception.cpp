// What layer 2 delivers on a T line: messages, and the changes of the data link (Q.931 5.8.8, 5.8.9).
#include "app/isdn/l3/call_lookup.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum TimerId;

void L3_TE_DlUdataDataIndProc(const ISDN_MAILBOX& mailbox) {
    const auto message = parse_received(mailbox);
    if (!message) return;
    if (!L3_CheckCrValueInMsg(*message)) return L3_ConsoleOutErrorMessage(*message);
    if (message->call_reference == kGlobalCallReference) return L3_GlobalCall(*message);

    if (Call* const call = L3_TE_L2MsgPreprocessing(*message)) {
        L3_ConsoleOutInputMessage(call->bch, message->octets);
        serve_network_message(*call, *message);
    }
}

bool in_overlap_dialling(const Call& call) { return call.state == U2 || call.state == U25; }

void take_link(const ISDN_MAILBOX& event) {
    L3_SetLineEstablish(event.line);
    for (Call& call : calls_of_line(event.line)) {
        call.tei = event.tei;
        stop_timer(call, T309);
    }
}

void L3_TE_DlEstablishConf(const ISDN_MAILBOX& event) {
    take_link(event);
    for (const Call& call : calls_of_line(event.line)) L3_ProcessSavedMb(call.bch, event.tei);
}

// Digits may have been lost with the old link.
void L3_TE_L2LinkEstInd(Call& call) {
    if (!in_overlap_dialling(call)) return;
    stop_timer(call, T302);
    disconnect(call, Cause::kTemporaryFailure);
    L3_US_DlEstErr(call);
}

void L3_TE_DlEstablishInd(const ISDN_MAILBOX& event) {
    take_link(event);
    for (Call& call : calls_of_line(event.line)) L3_TE_L2LinkEstInd(call);
}

void L3_TE_L2LinkRelInd(Call& call) {
    if (call.state == U10) {
        if (!timer_is_running(call, T309)) start_timer(call, T309);
        L3_SendL2Primitive(call.bch, kNoTei, MailboxId::DL_ESTABLISH_REQUEST);
        L3_Printf("%d:L3_TE_L2LinkRelInd & ESTABLISH_REQ\r\n", call.bch);
        return;
    }
    if (call.idle()) return;
    in_overlap_dialling(call) ? L3_US_SetupConfErr(call) : L3_US_RelIndErr(call);
    L3_ClearStateNCr(call);
}

void L3_TE_DlReleaseInd(const ISDN_MAILBOX& event) {
    L3_SetLineRelease(event.line);
    L3_ClearSaveMailBoxInThisLine(event.line);
    for (Call& call : calls_of_line(event.line)) L3_TE_L2LinkRelInd(call);
}

}  // namespace

void L3_TE_ServL2Message(const ISDN_MAILBOX& mailbox) {
    switch (mailbox.id) {
        case MailboxId::DL_UNIT_DATA_INDICATION:
        case MailboxId::DL_DATA_INDICATION: return L3_TE_DlUdataDataIndProc(mailbox);
        case MailboxId::DL_ESTABLISH_INDICATION:
            L3_Printf("DL_ESTABLISH_INDICATION(%d)\r\n", mailbox.line);
            return L3_TE_DlEstablishInd(mailbox);
        case MailboxId::DL_ESTABLISH_CONFIRM:
            L3_Printf("DL_ESTABLISH_CONFIRM(%d)\r\n", mailbox.line);
            return L3_TE_DlEstablishConf(mailbox);
        case MailboxId::DL_RELEASE_INDICATION:
            L3_Printf("DL_RELEASE_INDICATION(%d)\r\n", mailbox.line);
            return L3_TE_DlReleaseInd(mailbox);
        default: return L3_Printf("Illegal Primitive from LAPD(%d)\r\n", raw(mailbox.id));
    }
}

}  // namespace gw::isdn::l3
