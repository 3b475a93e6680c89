// What layer 2 delivers on an S line: messages, and the changes of the terminals' data links (Q.931 5.8.8, 5.8.9).
#include "app/isdn/l3/call_lookup.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum TimerId;

void L3_NT_DlDataIndProc(const ISDN_MAILBOX& mailbox) {
    const auto message = parse_received(mailbox);
    if (!message) return;
    if (!L3_CheckCrValueInMsg(*message) || message->call_reference == kGlobalCallReference) {
        return L3_ConsoleOutErrorMessage(*message);
    }

    Call* const call = L3_NT_L2MessagePreProcessing(*message);
    if (call == nullptr) return;
    if (belongs_to_process(*call, *message)) return L3_NT_SubProcMessageProcess(*call, *message);

    L3_ConsoleOutInputMessage(call->bch, message->octets);
    L3_NT_GlobalMessageProcess(*call, *message);
}

// Digits may have been lost with the old link, so a call in overlap dialling is cleared.
void L3_NT_L2LinkEstInd(Call& call) {
    stop_timer(call, T309);
    if (call.state != N2 && call.state != N25) return;
    stop_all_timers(call);
    send_with_cause(call, MessageType::DISCONNECT, Cause::kTemporaryFailure, {.start = T305, .next = N12});
}

void L3_L2LinkEstConf(Call& call) { stop_timer(call, T309); }

void lose_call(Call& call) {
    if (!call.idle()) fail_and_clear(call, Failure::kCallLost);
}

void L3_NT_L2LinkRelInd(Call& call) {
    if (call.state != N10) return lose_call(call);
    if (!timer_is_running(call, T309)) start_timer(call, T309);
    L3_SendL2Primitive(call.bch, call.tei, MailboxId::DL_ESTABLISH_REQUEST);
}

void link_is_up(const ISDN_MAILBOX& event, void (*tell_call)(Call&)) {
    for (Call& call : calls_of_line(event.line)) {
        if (call.tei == event.tei) tell_call(call);
    }
    L3_SetLineEstablish(event.line);
}

void link_is_down(const ISDN_MAILBOX& event, void (*tell_call)(Call&)) {
    if (event.tei == kNoTei) return;
    for (Call& call : calls_of_line(event.line)) {
        L3_NT_SubProcDataLinkLost(call, event.tei);
        if (call.tei == event.tei) tell_call(call);
    }
    L3_SetLineRelease(event.line);
}

}  // namespace

void L3_NT_ServL2Message(const ISDN_MAILBOX& mailbox) {
    switch (mailbox.id) {
        case MailboxId::DL_DATA_INDICATION: return L3_NT_DlDataIndProc(mailbox);
        case MailboxId::DL_ESTABLISH_INDICATION: return link_is_up(mailbox, L3_NT_L2LinkEstInd);
        case MailboxId::DL_ESTABLISH_CONFIRM: return link_is_up(mailbox, L3_L2LinkEstConf);
        case MailboxId::DL_RELEASE_INDICATION: return link_is_down(mailbox, L3_NT_L2LinkRelInd);
        case MailboxId::TEI_REMOVAL_INDICATION: return link_is_down(mailbox, lose_call);
        default: return;  // messages in UI frames among them
    }
}

}  // namespace gw::isdn::l3
