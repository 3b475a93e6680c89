// The user side's state table for the network's messages. One without a cell gets a STATUS.
#include "app/isdn/l3/error_answers.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

constexpr std::array<MessageType, 22> L3_TE_MessageTypeConvTbl{
    ALERTING,         CALL_PROCEEDING,  PROGRESS,      SETUP,       CONNECT,        SETUP_ACK,          CONNECT_ACK,
    USER_INFORMATION, SUSPEND_REJECT,   RESUME_REJECT, SUSPEND_ACK, RESUME_ACK,     DISCONNECT,         RESTART,
    RELEASE,          RELEASE_COMPLETE, FACILITY,      NOTIFY,      STATUS_ENQUIRY, CONGESTION_CONTROL, INFORMATION,
    STATUS,
};

std::optional<size_t> L3_TE_ArrangeMessageTo0Base(MessageType type) {
    return column_of(L3_TE_MessageTypeConvTbl, type);
}

// The network's call.

void L3_U0L2Setup014(Call& call, const Message& setup) {
    call.flow = Flow::kIncoming;
    if (L3_FindInvalidIE(setup)) {
        return pass_on_and_clear(call, {RELEASE_COMPLETE, L3_MakeInfoCause(Cause::kMandatoryIeMissing)});
    }
    begin_call(call, U6);
    L3_US_SetupInd(call, setup);
}

void L3_U8L2ConnAck024(Call& call, const Message& m) { L3_US_SetupCompInd(call, m, {.stop = T313, .next = U10}); }

// The KORB's call.

// The circuit is the B channel, so the call cannot move to another.
bool L3_NegoBch(const Call& call, const Message& answer) { return find_channel(answer) == call.channel(); }

void L3_U1L2SetupAck021(Call& call, const Message& m) {
    if (!L3_NegoBch(call, m)) {
        L3_US_SetupConfErr(call);
        return L3_ClearStateNCr(call);
    }
    L3_US_MoreInfoInd(call, m, {.stop = T303, .next = U2});
}

void L3_U1L2CallProc005(Call& call, const Message& m) {
    L3_US_ProcInd(call, m, {.stop = T303, .start = T310, .next = U3});
}
void L3_U2L2CallProc006(Call& call, const Message& m) { L3_US_ProcInd(call, m, {.next = U3}); }
void L3_U1L2Alert001(Call& call, const Message& m) { L3_US_AlertInd(call, m, {.stop = T303, .next = U4}); }
void L3_U2U3L2Alert002(Call& call, const Message& m) { L3_US_AlertInd(call, m, {.stop = T310, .next = U4}); }
void L3_U2L2Prog009(Call& call, const Message& m) { L3_US_ProgInd(call, m, {.stop = T304}); }
void L3_U3L2Prog010(Call& call, const Message& m) { L3_US_ProgInd(call, m, {.stop = T310}); }
void L3_U4L2Prog011(Call& call, const Message& m) { L3_US_ProgInd(call, m); }
void L3_U10L2UserInfo027(Call& call, const Message& m) { L3_US_UserInfoInd(call, m); }

// The state stays until the KORB has given its answer, and nothing is timed meanwhile. A lost link still is.
void await_korb(Call& call, MessageType answer) {
    if (call.state != U10) stop_all_timers(call);
    call.next_korb_message = answer;
}

void connect_indication(Call& call, const Message& m) {
    await_korb(call, CONNECT_ACK);
    L3_US_SetupConf(call, m);
}

void L3_U1L2Conn017(Call& call, const Message& m) { connect_indication(call, m); }
void L3_U2U3U4L2Conn018(Call& call, const Message& m) { connect_indication(call, m); }

// Clearing by the network. Whatever timed the call before has no more to do.

void disconnect_indication(Call& call, const Message& m) {
    stop_all_timers(call);
    L3_US_DiscInd(call, m, {.next = U12});
}

void L3_U3L2Disc042(Call& call, const Message& m) { disconnect_indication(call, m); }
void L3_U8L2Disc043(Call& call, const Message& m) { disconnect_indication(call, m); }
void L3_U15L2Disc045(Call& call, const Message& m) { disconnect_indication(call, m); }
void L3_U25L2Disc048(Call& call, const Message& m) { disconnect_indication(call, m); }
void L3_UxxL2Disc049(Call& call, const Message& m) { disconnect_indication(call, m); }

// Both ends have begun to clear (5.3.5).
void release_request(Call& call) {
    stop_all_timers(call);
    pass_on(call, {RELEASE}, {.start = T308, .next = U19});
}

void L3_U11L2Disc044(Call& call, const Message&) { release_request(call); }
void L3_U17L2Disc046(Call& call, const Message&) { release_request(call); }
void L3_U19L2Disc047(Call&, const Message&) {}

void L3_UxxL2Restart051(Call& call, const Message& m) {
    L3_US_RelInd(call, m);
    L3_ClearStateNCr(call);
}

void L3_U0L2Rel054(Call& call, const Message& m) { complete_release_and_clear(call, m); }

void release_indication(Call& call, const Message& m) {
    await_korb(call, RELEASE_COMPLETE);
    L3_US_RelInd(call, m);
}

void L3_U1L2Rel055(Call& call, const Message& m) { release_indication(call, m); }
void L3_U3L2Rel056(Call& call, const Message& m) { release_indication(call, m); }
void L3_U8L2Rel057(Call& call, const Message& m) { release_indication(call, m); }
void L3_U11L2Rel058(Call& call, const Message& m) { release_indication(call, m); }
void L3_U12L2Rel059(Call& call, const Message& m) { release_indication(call, m); }
void L3_U15L2Rel060(Call& call, const Message& m) { release_indication(call, m); }
void L3_U17L2Rel061(Call& call, const Message& m) { release_indication(call, m); }
void L3_U25L2Rel063(Call& call, const Message& m) { release_indication(call, m); }
void L3_UxxL2Rel064(Call& call, const Message& m) { release_indication(call, m); }

// Both ends have sent RELEASE: ours is answered as well (5.3.5).
void L3_U19L2Rel062(Call& call, const Message&) { L3_US_RelConf(call, L3_MakeReleaseCompMessage()); }

void L3_U0L2RelComp067(Call&, const Message&) {}
void L3_U1L2RelComp068(Call& call, const Message& m) { L3_US_RejInd(call, m); }
void L3_U19L2RelComp073(Call& call, const Message& m) { L3_US_RelConf(call, m); }

void release_complete(Call& call, const Message& m) {
    L3_US_RelInd(call, m);
    L3_ClearStateNCr(call);
}

void L3_U3L2RelComp069(Call& call, const Message& m) { release_complete(call, m); }
void L3_U8L2RelComp070(Call& call, const Message& m) { release_complete(call, m); }
void L3_U11L2RelComp071(Call& call, const Message& m) { release_complete(call, m); }
void L3_U15U17L2RelComp072(Call& call, const Message& m) { release_complete(call, m); }
void L3_U25L2RelComp074(Call& call, const Message& m) { release_complete(call, m); }
void L3_UxxL2RelComp075(Call& call, const Message& m) { release_complete(call, m); }

// Any call.

void L3_UxxL2Facility078(Call& call, const Message& m) { report_only(call, m); }
void L3_U10U11L2Notify080(Call&, const Message& m) { L3_US_NotifyInd(m); }
void L3_U15L2Notify081(Call&, const Message& m) { L3_US_NotifyInd(m); }

void L3_U15L2Info090(Call& call, const Message& m) { L3_US_InfoInd(call, m); }
void L3_U25L2Info091(Call& call, const Message& m) { L3_US_InfoInd(call, m, {.start = T302}); }
void L3_U2_4U7_12U19L2Info092(Call& call, const Message& m) { L3_US_InfoInd(call, m); }

// Suspension, which the board never asks for.

void L3_U15L2SuspendRej30(Call& call, const Message&) { apply(call, {.stop = T319, .next = U10}); }
void L3_U17L2ResumeAck039(Call& call, const Message&) { apply(call, {.stop = T318, .next = U10}); }
void L3_U15L2SuspendAck036(Call& call, const Message&) { L3_ClearStateNCr(call); }
void L3_U17L2ResumeRej033(Call& call, const Message&) { L3_ClearStateNCr(call); }

// Status (5.8.10, 5.8.11).

void L3_U0L2StatusEnq084(Call&, const Message&) {}
void L3_UxxL2StatusEnq085(Call& call, const Message& m) { send_status(call, m, Cause::kResponseToStatusEnquiry); }

void L3_U0L2Status096(Call& call, const Message& status) { answer_status_when_idle(call, status); }

void peer_is_idle(Call& call) {
    L3_US_StatusIndErr(call);
    L3_ClearStateNCr(call);
}

void clear_if_peer_is_idle(Call& call, const Message& status) {
    if (find_call_state(status) == U0) peer_is_idle(call);
}

void L3_U3L2Status097(Call& call, const Message& status) { clear_if_peer_is_idle(call, status); }
void L3_U19L2Status098(Call& call, const Message& status) { clear_if_peer_is_idle(call, status); }

void L3_UxxL2Status099(Call& call, const Message& status) {
    const auto theirs = find_call_state(status);
    if (!theirs || theirs == call.state.load()) return;
    if (theirs == U0) return peer_is_idle(call);

    pass_on(call, {RELEASE, kIncompatibleStatus}, {.start = T308, .next = U19});
    L3_US_StatusIndErr(call);
}

// clang-format off
constexpr MessageCell kNetworkMessageCells[] = {
    {{U0},                                         SETUP,            L3_U0L2Setup014},
    {{U1},                                         ALERTING,         L3_U1L2Alert001},
    {{U2, U3},                                     ALERTING,         L3_U2U3L2Alert002},
    {{U1},                                         CALL_PROCEEDING,  L3_U1L2CallProc005},
    {{U2},                                         CALL_PROCEEDING,  L3_U2L2CallProc006},
    {{U2},                                         PROGRESS,         L3_U2L2Prog009},
    {{U3},                                         PROGRESS,         L3_U3L2Prog010},
    {{U4},                                         PROGRESS,         L3_U4L2Prog011},
    {{U1},                                         CONNECT,          L3_U1L2Conn017},
    {{U2, U3, U4},                                 CONNECT,          L3_U2U3U4L2Conn018},
    {{U1},                                         SETUP_ACK,        L3_U1L2SetupAck021},
    {{U8},                                         CONNECT_ACK,      L3_U8L2ConnAck024},
    {{U1},                                         USER_INFORMATION, L3_U10L2UserInfo027},
    {{U15},                                        SUSPEND_REJECT,   L3_U15L2SuspendRej30},
    {{U17},                                        RESUME_REJECT,    L3_U17L2ResumeRej033},
    {{U15},                                        SUSPEND_ACK,      L3_U15L2SuspendAck036},
    {{U17},                                        RESUME_ACK,       L3_U17L2ResumeAck039},

    {{U3},                                         DISCONNECT,       L3_U3L2Disc042},
    {{U8},                                         DISCONNECT,       L3_U8L2Disc043},
    {{U11},                                        DISCONNECT,       L3_U11L2Disc044},
    {{U15},                                        DISCONNECT,       L3_U15L2Disc045},
    {{U17},                                        DISCONNECT,       L3_U17L2Disc046},
    {{U19},                                        DISCONNECT,       L3_U19L2Disc047},
    {{U25},                                        DISCONNECT,       L3_U25L2Disc048},
    {{U0, U1, U2, U4, U6, U7, U9, U10, U12},       DISCONNECT,       L3_UxxL2Disc049},
    {kEveryState,                                  RESTART,          L3_UxxL2Restart051},
    {{U0},                                         RELEASE,          L3_U0L2Rel054},
    {{U1},                                         RELEASE,          L3_U1L2Rel055},
    {{U3},                                         RELEASE,          L3_U3L2Rel056},
    {{U8},                                         RELEASE,          L3_U8L2Rel057},
    {{U11},                                        RELEASE,          L3_U11L2Rel058},
    {{U12},                                        RELEASE,          L3_U12L2Rel059},
    {{U15},                                        RELEASE,          L3_U15L2Rel060},
    {{U17},                                        RELEASE,          L3_U17L2Rel061},
    {{U19},                                        RELEASE,          L3_U19L2Rel062},
    {{U25},                                        RELEASE,          L3_U25L2Rel063},
    {{U2, U4, U6, U7, U9, U10},                    RELEASE,          L3_UxxL2Rel064},
    {{U0},                                         RELEASE_COMPLETE, L3_U0L2RelComp067},
    {{U1},                                         RELEASE_COMPLETE, L3_U1L2RelComp068},
    {{U3},                                         RELEASE_COMPLETE, L3_U3L2RelComp069},
    {{U8},                                         RELEASE_COMPLETE, L3_U8L2RelComp070},
    {{U11},                                        RELEASE_COMPLETE, L3_U11L2RelComp071},
    {{U15, U17},                                   RELEASE_COMPLETE, L3_U15U17L2RelComp072},
    {{U19},                                        RELEASE_COMPLETE, L3_U19L2RelComp073},
    {{U25},                                        RELEASE_COMPLETE, L3_U25L2RelComp074},
    {{U2, U4, U6, U7, U9, U10, U12},               RELEASE_COMPLETE, L3_UxxL2RelComp075},

    {kEveryState,                                  FACILITY,         L3_UxxL2Facility078},
    {States::all_but({U0, U15}),                   NOTIFY,           L3_U10U11L2Notify080},
    {{U15},                                        NOTIFY,           L3_U15L2Notify081},
    {{U0},                                         STATUS_ENQUIRY,   L3_U0L2StatusEnq084},
    {States::all_but({U0}),                        STATUS_ENQUIRY,   L3_UxxL2StatusEnq085},
    {{U15},                                        INFORMATION,      L3_U15L2Info090},
    {{U25},                                        INFORMATION,      L3_U25L2Info091},
    {{U2, U3, U4, U7, U8, U9, U10, U11, U19},      INFORMATION,      L3_U2_4U7_12U19L2Info092},
    {{U0},                                         STATUS,           L3_U0L2Status096},
    {{U3},                                         STATUS,           L3_U3L2Status097},
    {{U19},                                        STATUS,           L3_U19L2Status098},
    {States::all_but({U0, U3, U19}),               STATUS,           L3_UxxL2Status099},
};
// clang-format on

constexpr auto Layer3L2USMessageFuncTable = func_table(kNetworkMessageCells, L3_L2UnexpectedMessage);
constexpr auto Layer3L2USMessageJumpTable = jump_table(kNetworkMessageCells, kUserRows, L3_TE_MessageTypeConvTbl);

}  // namespace

void serve_network_message(Call& call, const Message& message) {
    const auto column = L3_TE_ArrangeMessageTo0Base(message.type);
    if (!column) {
        L3_Printf("Invalid Message Type on L3_DlDataIndProc(%d)\r\n", raw(message.type));
        return L3_L2UnexpectedMessage(call, message);
    }
    handler_of(Layer3L2USMessageFuncTable, Layer3L2USMessageJumpTable, user_row(call.state), column)(call, message);
}

}  // namespace gw::isdn::l3
