// The user side's state table for the network's messages. One without a cell gets a STATUS.
#include "app/isdn/l3/error_answers.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

// The network's call.

void L3_U0L2Setup014(Call& call, const Message& setup) {
    call.flow = Flow::kIncoming;
    if (L3_FindInvalidIE(setup)) {
        return pass_on_and_clear(call, {RELEASE_COMPLETE, L3_MakeInfoCause(Cause::kMandatoryIeMissing)});
    }
    begin_call(call, U6);
    report(call, setup);
}

void L3_U25L2Info091(Call& call, const Message& m) { report(call, m, {.start = T302}); }
void L3_U8L2ConnAck024(Call& call, const Message& m) { report(call, m, {.stop = T313, .next = U10}); }

// The KORB's call.

// The circuit is the B channel, so the call cannot move to another.
bool L3_NegoBch(const Call& call, const Message& answer) { return find_channel(answer) == call.channel(); }

void L3_U1L2SetupAck021(Call& call, const Message& m) {
    if (!L3_NegoBch(call, m)) return fail_and_clear(call, Failure::kSetupFailed);
    report(call, m, {.stop = T303, .next = U2});
}

void L3_U1L2CallProc005(Call& call, const Message& m) { report(call, m, {.stop = T303, .start = T310, .next = U3}); }
void L3_U2L2CallProc006(Call& call, const Message& m) { report(call, m, {.next = U3}); }
void L3_U1L2Alert001(Call& call, const Message& m) { report(call, m, {.stop = T303, .next = U4}); }
void L3_U2U3L2Alert002(Call& call, const Message& m) { report(call, m, {.stop = T310, .next = U4}); }
void L3_U2L2Prog009(Call& call, const Message& m) { report(call, m, {.stop = T304}); }
void L3_U3L2Prog010(Call& call, const Message& m) { report(call, m, {.stop = T310}); }

// The state stays until the KORB has given its answer, and nothing is timed meanwhile. A lost link still is.
void await_korb(Call& call, const Message& m, MessageType answer) {
    if (call.state != U10) stop_all_timers(call);
    call.next_korb_message = answer;
    report(call, m);
}

void L3_U1L2Conn017(Call& call, const Message& m) { await_korb(call, m, CONNECT_ACK); }

// Clearing.

void L3_UxxL2Disc049(Call& call, const Message& m) {
    stop_all_timers(call);
    report(call, m, {.next = U12});
}

// Both ends have begun to clear (5.3.5).
void L3_U11L2Disc044(Call& call, const Message&) {
    stop_all_timers(call);
    pass_on(call, {RELEASE}, {.start = T308, .next = U19});
}

void L3_UxxL2Rel064(Call& call, const Message& m) { await_korb(call, m, RELEASE_COMPLETE); }
void L3_U19L2Rel062(Call& call, const Message&) { report_and_clear(call, L3_MakeReleaseCompMessage()); }

// Suspension.

void L3_U15L2SuspendRej30(Call& call, const Message&) { apply(call, {.stop = T319, .next = U10}); }
void L3_U17L2ResumeAck039(Call& call, const Message&) { apply(call, {.stop = T318, .next = U10}); }
void L3_U15L2SuspendAck036(Call& call, const Message&) { L3_ClearStateNCr(call); }

// Status (5.8.10, 5.8.11).

void L3_UxxL2StatusEnq085(Call& call, const Message& m) { send_status(call, m, Cause::kResponseToStatusEnquiry); }

void L3_U3L2Status097(Call& call, const Message& status) {
    if (find_call_state(status) == U0) fail_and_clear(call, Failure::kIncompatibleState);
}

void L3_UxxL2Status099(Call& call, const Message& status) {
    const auto theirs = find_call_state(status);
    if (!theirs || theirs == call.state.load()) return;
    if (theirs == U0) return fail_and_clear(call, Failure::kIncompatibleState);

    pass_on(call, {RELEASE, kIncompatibleStatus}, {.start = T308, .next = U19});
    L3_SendMsgToMP(call, Failure::kIncompatibleState);
}

// clang-format off
constexpr MessageCell Layer3L2USMessageJumpTable[] = {
    {{U0},                                         SETUP,            L3_U0L2Setup014},
    {{U1},                                         SETUP_ACK,        L3_U1L2SetupAck021},
    {{U1},                                         CALL_PROCEEDING,  L3_U1L2CallProc005},
    {{U2},                                         CALL_PROCEEDING,  L3_U2L2CallProc006},
    {{U1},                                         ALERTING,         L3_U1L2Alert001},
    {{U2, U3},                                     ALERTING,         L3_U2U3L2Alert002},
    {{U2},                                         PROGRESS,         L3_U2L2Prog009},
    {{U3},                                         PROGRESS,         L3_U3L2Prog010},
    {{U4},                                         PROGRESS,         report_only},
    {{U1, U2, U3, U4},                             CONNECT,          L3_U1L2Conn017},
    {{U8},                                         CONNECT_ACK,      L3_U8L2ConnAck024},

    {States::all_but({U11, U17, U19}),             DISCONNECT,       L3_UxxL2Disc049},
    {{U11, U17},                                   DISCONNECT,       L3_U11L2Disc044},
    {{U19},                                        DISCONNECT,       ignore},
    {{U0},                                         RELEASE,          complete_release_and_clear},
    {States::all_but({U0, U19}),                   RELEASE,          L3_UxxL2Rel064},
    {{U19},                                        RELEASE,          L3_U19L2Rel062},
    {{U0},                                         RELEASE_COMPLETE, ignore},
    {States::all_but({U0}),                        RELEASE_COMPLETE, report_and_clear},
    {kEveryState,                                  RESTART,          report_and_clear},

    {{U2, U3, U4, U7, U8, U9, U10, U11, U15, U19}, INFORMATION,      report_only},
    {{U25},                                        INFORMATION,      L3_U25L2Info091},
    {{U1},                                         USER_INFORMATION, report_only},
    {States::all_but({U0}),                        NOTIFY,           ignore},
    {kEveryState,                                  FACILITY,         report_only},

    {{U0},                                         STATUS_ENQUIRY,   ignore},
    {States::all_but({U0}),                        STATUS_ENQUIRY,   L3_UxxL2StatusEnq085},
    {{U0},                                         STATUS,           answer_status_when_idle},
    {{U3, U19},                                    STATUS,           L3_U3L2Status097},
    {States::all_but({U0, U3, U19}),               STATUS,           L3_UxxL2Status099},

    {{U15},                                        SUSPEND_ACK,      L3_U15L2SuspendAck036},
    {{U15},                                        SUSPEND_REJECT,   L3_U15L2SuspendRej30},
    {{U17},                                        RESUME_ACK,       L3_U17L2ResumeAck039},
    {{U17},                                        RESUME_REJECT,    L3_U15L2SuspendAck036},
};
// clang-format on
static_assert(no_cell_is_filled_twice(Layer3L2USMessageJumpTable));

}  // namespace

void serve_network_message(Call& call, const Message& message) {
    if (!run_cell(Layer3L2USMessageJumpTable, call.state, message.type, call, message)) {
        L3_L2UnexpectedMessage(call, message);
    }
}

}  // namespace gw::isdn::l3
