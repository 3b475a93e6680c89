// The network side's state table for the KORB's messages.
#include "app/core/console/print.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/offered_call.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

// A terminal's call.

void L3_N1CcCallProc005(Call& call, const Message& m) { pass_on(call, m, {.next = N3}); }
// T302 runs while more digits may come. The handlers below that give a call in N2 a next state all
// stop it, so that it cannot expire in a later state.
void L3_N1CcSetupAck021(Call& call, const Message& m) { pass_on(call, m, {.start = T302, .next = N2}); }
void L3_N2CcCallProc006(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = N3}); }
// The KORB may skip CALL PROCEEDING, so N3 is left out here and T302 must be stopped on this path
// too.
void L3_N2CcAlert001(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = N4}); }
// T302 already ended on the way into N3, so there is no timer to stop.
void L3_N3CcAlert002(Call& call, const Message& m) { pass_on(call, m, {.next = N4}); }
// An answer straight from N2 skips both N3 and N4.
void L3_N2CcConnect017(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = N10}); }
void L3_N3N4CcConnect018(Call& call, const Message& m) { pass_on(call, m, {.next = N10}); }
// Neither state nor timers change, so in N2 the wait for digits goes on under the same T302.
void L3_N2_4CcProg009(Call& call, const Message& m) { pass_only(call, m); }

// Any call that has its terminal.

void L3_N15CcSuspendRej030(Call& call, const Message& m) { pass_on(call, m, {.next = N10}); }
// After a suspension is accepted the terminal no longer holds this call, so it is cleared as soon
// as the message has been passed on.
void L3_N15CcSuspendAck036(Call& call, const Message& m) { pass_on_and_clear(call, m); }
// A refused resume has no earlier state to return to, unlike a refused suspend, which goes back to
// N10.
void L3_N17CcResumeRej033(Call& call, const Message& m) { pass_on_and_clear(call, m); }
void L3_N17CcResumeAck039(Call& call, const Message& m) { pass_on(call, m, {.next = N10}); }
// Two timers change at once: the wait for digits ends and T305 limits the wait for the terminal's
// RELEASE.
void L3_N2CcDisc042(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .start = T305, .next = N12}); }
// N3, N4 and N15 enter N12 under T306, while N2 and N10 do so under T305. The next state is the
// same, so the timer alone tells the two ways apart.
void L3_N3N4CcDisc043(Call& call, const Message& m) { pass_on(call, m, {.start = T306, .next = N12}); }
void L3_N15CcDisc049(Call& call, const Message& m) { pass_on(call, m, {.start = T306, .next = N12}); }
void L3_N10CcDisc046(Call& call, const Message& m) { pass_on(call, m, {.start = T305, .next = N12}); }
// RELEASE skips N12 and goes to N19, where T308 limits the wait for the terminal's RELEASE
// COMPLETE.
void L3_N2CcRel054(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .start = T308, .next = N19}); }
void L3_N10_11N15CcRel058(Call& call, const Message& m) { pass_on(call, m, {.start = T308, .next = N19}); }
void L3_N3N4CcRel055(Call& call, const Message& m) { pass_on(call, m, {.start = T308, .next = N19}); }

// The terminal may have released first: in N2 and N10 as much as in the states of clearing.
void L3_N1N10_12CcRelComp067(Call& call, const Message& m) { pass_on_and_clear(call, m); }
// No further answer is due after RELEASE COMPLETE, so the call is cleared at once and no timer is
// started.
void L3_N3_4N6CcRelComp068(Call& call, const Message& m) { pass_on_and_clear(call, m); }

// In N2 the KORB's INFORMATION leaves T302 running, since it carries nothing from the terminal
// that would complete the number.
void L3_N2_4_10_12CcInfo090(Call& call, const Message& m) { pass_only(call, m); }
void L3_N10N15CcNotify080(Call& call, const Message& m) { pass_only(call, m); }
// Its table row covers every state, so it also runs where the other messages are unexpected.
void L3_NxxCcFacility078(Call& call, const Message& m) { pass_only(call, m); }

// The KORB's call, while it is offered to the bus.

void L3_N0CcSetup014(Call& call, const Message& setup) {
    L3_GetCrValue(call);
    // Must follow L3_GetCrValue, or it would keep the reference of the channel's last call.
    call.broadcast_call_reference = call.call_reference;
    call.setup_was_broadcast = true;
    // Left from the last offer, this flag would make the new one look as if a terminal had already
    // refused it.
    call.RelCompRcvd = false;
    call.tei = kNoTei;  // or the identity check could take the new call away with the last one's terminal

    // Goes to the broadcast TEI, so it asks all the terminals on the line and not one of them.
    MDL_SendPrimitiveToMDL(call.line(), kBroadcastTei, MdlCode::MDL_ID_CHECK_REQUEST);
    keep_setup(call, setup.ies);
    // T303 limits the wait for a first answer to the SETUP.
    start_timer(call, T303);
    L3_SendL2MsgUdata(call, SETUP, setup.ies);
    // T312 runs beside T303 and is left alone when L3_N6CcRel056 stops that one, so it can still
    // end N22.
    start_timer(call, T312);
    // The state changes last, once the reference, the kept SETUP and both timers are in place.
    begin_call(call, N6);
}

void L3_N8CcConnectAck024(Call& call, const Message& m) {
    // From here on the call belongs to the one terminal in call.tei, which the next two steps rely
    // on.
    pass_on(call, m, {.next = N10});
    // The chosen terminal's process ends without a release, because the call itself now carries on
    // its connection.
    L3_SendToSubProcess(call, Request::kEnd, call.tei);
    // The other terminals that answered are released. The chosen TEI is left out, or the connected
    // call would be torn down as well.
    L3_ReleaseAllSubProcessExceptPSCES(call, call.tei);
    // From now on the call has a single terminal and is no longer an offer to the bus.
    call.setup_was_broadcast = false;
}

// A process learns its state only when its first request has been served, so one that is still new gets the digits too.
void pass_to_every_terminal(Call& call, const Message& information) {
    L3_SendInfoAllSubProcess(call, information, kEveryState);
}
// One terminal may be alerting while another is still new, so the state of the call does not tell
// which of them want the digits.
void L3_N7CcInfo091(Call& call, const Message& m) { pass_to_every_terminal(call, m); }
void L3_N8_9CcInfo092(Call& call, const Message& m) { pass_to_every_terminal(call, m); }

void L3_N25CcInfo093(Call& call, const Message& m) {
    // Unlike in N7 to N9, the digits go only to processes that are themselves in N25, the overlap
    // receiving state.
    L3_SendInfoAllSubProcess(call, m, {N25});
    // Each INFORMATION gives the terminals a full T304 again to ask for more digits or to go on
    // with the call.
    start_timer(call, T304);
}

// No one terminal stands for an offered call, so the board itself answers the KORB's clearing.

void L3_N6CcDisc044(Call& call, const Message&) { report(call, L3_MakeReleaseMessage(), {.next = N22}); }
// T303 is stopped because no first answer is awaited any more. The KORB gets RELEASE COMPLETE,
// which does not start T_KORB in report.
void L3_N6CcRel056(Call& call, const Message&) {
    report(call, L3_MakeReleaseCompMessage(), {.stop = T303, .next = N22});
}
// DISCONNECT is answered with RELEASE in N7, N8 and N9, which leaves the KORB one more step to
// take.
void L3_N7CcDisc045(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseMessage()); }
void L3_N8CcDisc047(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseMessage()); }
void L3_N9CcDisc048(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseMessage()); }
// RELEASE is answered with RELEASE COMPLETE instead, which ends the exchange with the KORB.
void L3_N7CcRel057(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }
void L3_N8CcRel059(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }
void L3_N9CcRel060(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }
void L3_N25CcRel061(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }
// In N25 a DISCONNECT gets RELEASE COMPLETE just as a RELEASE does, so the KORB has no further
// step to take, unlike in N7 to N9.
void L3_N25CcDisc050(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }

// There is no call to clear, or no room yet for a new one: the board itself answers the KORB with RELEASE COMPLETE,
// and the state stays.
void answer_with_release_complete(Call& call) { report(call, L3_MakeReleaseCompMessage()); }
// A RELEASE can reach a channel that is already free, for example when both sides cleared at once.
// The answer lets the KORB finish its own clearing.
void L3_N0CcRel062(Call& call, const Message&) { answer_with_release_complete(call); }
// The last offer is still being wound up, and a new SETUP would overwrite its reference and kept
// message. The KORB is refused and has to offer the call again.
void L3_N22CcSetup015(Call& call, const Message&) { answer_with_release_complete(call); }

// The terminals' answers end N22, or T312 does.
void L3_N22CcRelComp069(Call&, const Message&) {}

// The default of the table: a message in a state without a row ends here, and the KORB gets no
// answer to it.
void L3_CcNSUnexpectedMessage(Call& call, const Message&) { L3_PrintMessageError(call, "L3_CcNSUnexpectedMessage"); }

// clang-format off
constexpr MessageCell kKorbMessageCells[] = {
    // state                     message            handler
    {{N0},                       SETUP,             L3_N0CcSetup014},
    {{N0},                       RELEASE,           L3_N0CcRel062},
    {{N1},                       CALL_PROCEEDING,   L3_N1CcCallProc005},
    {{N1},                       SETUP_ACK,         L3_N1CcSetupAck021},
    {{N1, N2, N10, N11, N12},    RELEASE_COMPLETE,  L3_N1N10_12CcRelComp067},
    {{N2},                       ALERTING,          L3_N2CcAlert001},
    {{N2},                       CALL_PROCEEDING,   L3_N2CcCallProc006},
    {{N2, N3, N4},               PROGRESS,          L3_N2_4CcProg009},
    {{N2},                       CONNECT,           L3_N2CcConnect017},
    {{N2},                       DISCONNECT,        L3_N2CcDisc042},
    {{N2},                       RELEASE,           L3_N2CcRel054},
    {{N3},                       ALERTING,          L3_N3CcAlert002},
    {{N3, N4},                   CONNECT,           L3_N3N4CcConnect018},
    {{N3, N4},                   DISCONNECT,        L3_N3N4CcDisc043},
    {{N3, N4},                   RELEASE,           L3_N3N4CcRel055},
    {{N3, N4},                   RELEASE_COMPLETE,  L3_N3_4N6CcRelComp068},
    {{N6},                       DISCONNECT,        L3_N6CcDisc044},
    {{N6},                       RELEASE,           L3_N6CcRel056},
    {{N7},                       DISCONNECT,        L3_N7CcDisc045},
    {{N7},                       RELEASE,           L3_N7CcRel057},
    {{N7},                       INFORMATION,       L3_N7CcInfo091},
    {{N8},                       CONNECT_ACK,       L3_N8CcConnectAck024},
    {{N8},                       DISCONNECT,        L3_N8CcDisc047},
    {{N8},                       RELEASE,           L3_N8CcRel059},
    {{N8, N9},                   INFORMATION,       L3_N8_9CcInfo092},
    {{N9},                       DISCONNECT,        L3_N9CcDisc048},
    {{N9},                       RELEASE,           L3_N9CcRel060},
    {{N10},                      DISCONNECT,        L3_N10CcDisc046},
    {{N10, N11, N15},            RELEASE,           L3_N10_11N15CcRel058},
    {{N10, N15},                 NOTIFY,            L3_N10N15CcNotify080},
    {{N2, N3, N4, N10, N11, N12},INFORMATION,       L3_N2_4_10_12CcInfo090},
    {{N15},                      SUSPEND_REJECT,    L3_N15CcSuspendRej030},
    {{N15},                      SUSPEND_ACK,       L3_N15CcSuspendAck036},
    {{N15},                      DISCONNECT,        L3_N15CcDisc049},
    {{N17},                      RESUME_REJECT,     L3_N17CcResumeRej033},
    {{N17},                      RESUME_ACK,        L3_N17CcResumeAck039},
    {{N22},                      SETUP,             L3_N22CcSetup015},
    {{N22},                      RELEASE_COMPLETE,  L3_N22CcRelComp069},
    {{N25},                      DISCONNECT,        L3_N25CcDisc050},
    {{N25},                      RELEASE,           L3_N25CcRel061},
    {{N25},                      INFORMATION,       L3_N25CcInfo093},
    {kEveryState,                FACILITY,          L3_NxxCcFacility078},
};
// clang-format on

constexpr auto Layer3CcNSMessageFuncTable = func_table(kKorbMessageCells, L3_CcNSUnexpectedMessage);
// Both tables are built from the same rows at compile time, so a new pair of state and message
// needs just a row above and cannot put them out of step.
constexpr auto Layer3CcNSMessageJumpTable = jump_table(kKorbMessageCells, kNetworkRows, MP_MessageTypeConvTbl);

}  // namespace

void L3_NS_ServMpMessage(Call& call, const Message& message) {
    // Empty for a type that has no column, which is why the result is tested again below.
    const auto column = CC_ArrangeMessageTo0Base(message.type);
    // The row is taken from the state before the handler runs, and the handler may then change it.
    // Concurrent changes are kept out by the lock that ISDB_Q931CmdProcess holds.
    handler_of(Layer3CcNSMessageFuncTable, Layer3CcNSMessageJumpTable, network_row(call.state), column)(call, message);
    // Printed after the handler has run, and in addition to whatever that printed, because only
    // this line gives the number of the unknown type.
    if (!column) core::mt_printf("\aInvalid Message Type on L3_ServCcMessage(%d)\r\n", raw(message.type));
}

}  // namespace gw::isdn::l3
