// The network side's state table for the terminals' messages.
#include "app/isdn/l3/error_answers.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

// In N10 to N19 a terminal has been chosen, and only it is heard: any other is released. True when the message came
// from another terminal.
bool L3_MessageWrongCESProcess(Call& call, const Message& message);

// A terminal's call, and any call that has its terminal.

void L3_N0L2Setup017(Call& call, const Message& setup) {
    if (L3_FindInvalidIE(setup)) return L3_ClearStateNCr(call);
    call.flow = Flow::kIncoming;
    call.tei = setup.tei;
    begin_call(call, N1);
    report(call, setup);
}

void L3_N1L2Disc044(Call& call, const Message& m) { report(call, m, {.next = N11}); }
void L3_N3N4L2Disc046(Call& call, const Message& m) { report(call, m, {.next = N11}); }
void L3_N10N17Disc050(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) report(call, m, {.next = N11});
}

// In N22 the call has no terminal yet for the KORB's RELEASE to go to.
void L3_N2N22L2Disc045(Call& call, const Message& m) {
    call.tei = m.tei;
    report(call, m, {.stop = T302, .next = N11});
}

void L3_N1L2Rel055(Call& call, const Message& m) { report_only(call, m); }
void L3_N2L2Rel056(Call& call, const Message& m) { report(call, m, {.stop = T302}); }
void L3_N3N4L2Rel057(Call& call, const Message& m) { report_only(call, m); }
void L3_N10N11L2Rel064(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) report_only(call, m);
}
void L3_N12L2Rel062(Call& call, const Message& m) {
    if (L3_MessageWrongCESProcess(call, m)) return;
    stop_timer(call, T306);
    report(call, m, {.stop = T305});
}

// Clearing stops every timer of the call.
void L3_N1L2RelComp068(Call& call, const Message& m) { report_and_clear(call, m); }
void L3_N2L2RelComp069(Call& call, const Message& m) { report_and_clear(call, m); }
void L3_N3N4L2RelComp070(Call& call, const Message& m) { report_and_clear(call, m); }
void clear_if_own_terminal(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) report_and_clear(call, m);
}
void L3_N10N11L2RelComp077(Call& call, const Message& m) { clear_if_own_terminal(call, m); }
void L3_N12L2RelComp075(Call& call, const Message& m) { clear_if_own_terminal(call, m); }
void L3_N19L2RelRelComp120(Call& call, const Message& m) { clear_if_own_terminal(call, m); }

void L3_N2L2Info094(Call& call, const Message& m) { report(call, m, {.start = T302}); }
void L3_N3N4L2Info095(Call& call, const Message& m) { report_only(call, m); }
void report_if_own_terminal(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) report_only(call, m);
}
void L3_N10_N12N19L2Info097(Call& call, const Message& m) { report_if_own_terminal(call, m); }
void L3_N10L2ConnectAck032(Call& call, const Message& m) { report_if_own_terminal(call, m); }
void L3_NxxL2Facility080(Call& call, const Message& m) { report_only(call, m); }

void L3_N12Disc051(Call& call, const Message& m) {
    if (L3_MessageWrongCESProcess(call, m)) return;
    send_with_cause(call, RELEASE, Cause::kNormalClearing, {.start = T308, .next = N19});
}

void L3_NS_SuspendInd(Call& call) {
    L3_SendL2Message(call, SUSPEND_REJECT, L3_MakeInfoCause(Cause::kNotImplemented, Location::kLocalPrivateNetwork));
}

void L3_N10L2Suspend107(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) L3_NS_SuspendInd(call);
}

void L3_L19Status102(Call& call, const Message& status) {
    if (L3_MessageWrongCESProcess(call, status)) return;
    if (find_call_state(status) == N0) L3_ClearStateNCr(call);
}

// Messages that do not fit the state, but come from the call's own terminal, are dropped.
void L3_N10_12N15N19WrongMessageFromIndProc122(Call& call, const Message& m) {
    static_cast<void>(L3_MessageWrongCESProcess(call, m));
}

// There is no call, or it has been aborted.

void L3_N0N22L2Rel054(Call& call, const Message& m) { complete_release_and_clear(call, m); }
void L3_N0L2RelComp067(Call&, const Message&) {}
void L3_N0L2Status101(Call& call, const Message& m) { answer_status_when_idle(call, m); }

// A terminal's first answer to the broadcast SETUP. Its later messages go to the process that is made here.

void follow(Call& call, const Message& answer, Request request) {
    L3_CreateProcess(call, answer.tei);
    L3_SendToSubProcess(call, request, answer.tei);
}

void L3_N6L2Alerting001(Call& call, const Message& m) {
    report(call, m, {.stop = T303, .next = N7});
    follow(call, m, Request::kAlerting);
}

void L3_N7L2Alerting002(Call& call, const Message& m) {
    call.tei = m.tei;
    follow(call, m, Request::kAlerting);
}

void L3_N9L2Alerting003(Call& call, const Message& m) {
    report(call, m, {.stop = T310, .next = N7});
    follow(call, m, Request::kAlerting);
}

void L3_N25L2Alerting004(Call& call, const Message& m) {
    report(call, m, {.stop = T304, .next = N7});
    follow(call, m, Request::kAlerting);
}

void L3_N6L2CallProc007(Call& call, const Message& m) {
    report(call, m, {.stop = T303, .next = N9});
    call.tei = m.tei;
    follow(call, m, Request::kCallProceeding);
}

void L3_N7N9L2CallProc008(Call& call, const Message& m) { follow(call, m, Request::kCallProceeding); }

void L3_N25L2CallProc009(Call& call, const Message& m) {
    report(call, m, {.stop = T304, .start = T310, .next = N9});
    follow(call, m, Request::kCallProceeding);
}

void L3_N6L2SetupAck027(Call& call, const Message& m) {
    report(call, m, {.stop = T303, .next = N25});
    call.tei = m.tei;
    follow(call, m, Request::kSetupAck);
}

void L3_N7N9L2SetupAck028(Call& call, const Message& m) { follow(call, m, Request::kSetupAck); }
void L3_N25L2SetupAck029(Call& call, const Message& m) { follow(call, m, Request::kSetupAck); }

// The terminal that connects is the call's, until the KORB chooses.
void take_connect(Call& call, const Message& m, std::optional<TimerId> stop) {
    report(call, m, {.stop = stop, .next = N8});
    call.tei = m.tei;
    follow(call, m, Request::kConnect);
}

void L3_N6L2Connect021(Call& call, const Message& m) { take_connect(call, m, T303); }
void L3_N7L2Connect022(Call& call, const Message& m) { take_connect(call, m, std::nullopt); }
void L3_N9L2Connect023(Call& call, const Message& m) { take_connect(call, m, T310); }
void L3_N25L2Connect024(Call& call, const Message& m) { take_connect(call, m, T304); }

// A late answer: the terminal is released.
void L3_N8L2ConnSetupAckCallProcAlerting119(Call& call, const Message& m) { follow(call, m, Request::kRelease); }
void L3_N22L2AlertingConnectCallProcSetupAck121(Call& call, const Message& m) { follow(call, m, Request::kRelease); }

// Messages from a terminal that has not answered the SETUP.

void L3_NT_SendL3StatusMsg(Call& call, const Message& m) {
    send_status(call, m, Cause::kInvalidMessage, Location::kLocalPrivateNetwork);
}
void L3_N7N25L2Prog012(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }
void L3_N9L2Prog013(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }
void L3_N7L2Disc047(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }
void L3_N8L2Disc048(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }
void L3_N9L2Disc049(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }
void L3_N25L2Disc052(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }
void L3_N7N8N9N25L2Info096(Call& call, const Message& m) { L3_NT_SendL3StatusMsg(call, m); }

void complete_sender_release(Call& call, const Message& m) { L3_SendL2Message(call, RELEASE_COMPLETE, {}, m.tei); }
void L3_N6L2Rel058(Call& call, const Message& m) { complete_sender_release(call, m); }
void L3_N7L2Rel059(Call& call, const Message& m) { complete_sender_release(call, m); }
void L3_N8L2Rel060(Call& call, const Message& m) { complete_sender_release(call, m); }
void L3_N9L2Rel061(Call& call, const Message& m) { complete_sender_release(call, m); }
void L3_N25L2Rel063(Call& call, const Message& m) { complete_sender_release(call, m); }

void L3_N6L2RelComp071(Call& call, const Message& m) {
    call.RelCompRcvd = true;
    L3_SaveCause(m);
}

void L3_N9L2RelComp074(Call&, const Message& m) { L3_SaveCause(m); }
void L3_N25L2RelComp076(Call&, const Message& m) { L3_SaveCause(m); }
void L3_N7L2RelComp072(Call&, const Message&) {}
void L3_N8L2RelComp073(Call&, const Message&) {}

// A terminal's message types in the order of the columns. Any other type gets a STATUS.
constexpr std::array L3_NT_MessageTypeConvTbl{
    ALERTING,   CALL_PROCEEDING, PROGRESS,         SETUP,    CONNECT, SETUP_ACK,          CONNECT_ACK, USER_INFORMATION,
    DISCONNECT, RELEASE,         RELEASE_COMPLETE, FACILITY, NOTIFY,  CONGESTION_CONTROL, INFORMATION, STATUS,
    SUSPEND,    RESUME,          RESTART_ACK,
};

[[nodiscard]] constexpr std::optional<size_t> L3_NT_ArrangeMessageTo0Base(MessageType type) {
    return column_of(L3_NT_MessageTypeConvTbl, type);
}

void L3_L2NSUnexpectedMessage(Call& call, const Message&) { L3_PrintMessageError(call, "L3_L2NSUnexpectedMessage"); }

// clang-format off
constexpr MessageCell kTerminalMessageCells[] = {
    // state                     message                       handler
    {{N0},                       SETUP,                        L3_N0L2Setup017},
    {{N0, N22},                  RELEASE,                      L3_N0N22L2Rel054},
    {{N0},                       RELEASE_COMPLETE,             L3_N0L2RelComp067},
    {{N0},                       STATUS,                       L3_N0L2Status101},
    {{N1},                       DISCONNECT,                   L3_N1L2Disc044},
    {{N1},                       RELEASE,                      L3_N1L2Rel055},
    {{N1},                       RELEASE_COMPLETE,             L3_N1L2RelComp068},
    {{N2, N22},                  DISCONNECT,                   L3_N2N22L2Disc045},
    {{N2},                       RELEASE,                      L3_N2L2Rel056},
    {{N2},                       RELEASE_COMPLETE,             L3_N2L2RelComp069},
    {{N2},                       INFORMATION,                  L3_N2L2Info094},
    {{N3, N4},                   DISCONNECT,                   L3_N3N4L2Disc046},
    // A terminal may clear with RELEASE in any state, N4 as well.
    {{N3, N4},                   RELEASE,                      L3_N3N4L2Rel057},
    {{N3, N4},                   RELEASE_COMPLETE,             L3_N3N4L2RelComp070},
    {{N3, N4},                   INFORMATION,                  L3_N3N4L2Info095},
    {{N6},                       ALERTING,                     L3_N6L2Alerting001},
    {{N6},                       CALL_PROCEEDING,              L3_N6L2CallProc007},
    {{N6},                       CONNECT,                      L3_N6L2Connect021},
    {{N6},                       SETUP_ACK,                    L3_N6L2SetupAck027},
    {{N6},                       RELEASE,                      L3_N6L2Rel058},
    {{N6},                       RELEASE_COMPLETE,             L3_N6L2RelComp071},
    {{N7},                       ALERTING,                     L3_N7L2Alerting002},
    {{N7, N9},                   CALL_PROCEEDING,              L3_N7N9L2CallProc008},
    {{N7, N25},                  PROGRESS,                     L3_N7N25L2Prog012},
    {{N7},                       CONNECT,                      L3_N7L2Connect022},
    {{N7, N9},                   SETUP_ACK,                    L3_N7N9L2SetupAck028},
    {{N7},                       DISCONNECT,                   L3_N7L2Disc047},
    {{N7},                       RELEASE,                      L3_N7L2Rel059},
    {{N7},                       RELEASE_COMPLETE,             L3_N7L2RelComp072},
    {{N7, N8, N9, N25},          INFORMATION,                  L3_N7N8N9N25L2Info096},
    {{N8},                       {ALERTING, CALL_PROCEEDING, CONNECT, SETUP_ACK},
                                                               L3_N8L2ConnSetupAckCallProcAlerting119},
    {{N8},                       DISCONNECT,                   L3_N8L2Disc048},
    {{N8},                       RELEASE,                      L3_N8L2Rel060},
    {{N8},                       RELEASE_COMPLETE,             L3_N8L2RelComp073},
    {{N9},                       ALERTING,                     L3_N9L2Alerting003},
    {{N9},                       PROGRESS,                     L3_N9L2Prog013},
    {{N9},                       CONNECT,                      L3_N9L2Connect023},
    {{N9},                       DISCONNECT,                   L3_N9L2Disc049},
    {{N9},                       RELEASE,                      L3_N9L2Rel061},
    {{N9},                       RELEASE_COMPLETE,             L3_N9L2RelComp074},
    {{N10},                      CONNECT_ACK,                  L3_N10L2ConnectAck032},
    {{N10, N17},                 DISCONNECT,                   L3_N10N17Disc050},
    {{N10, N11},                 RELEASE,                      L3_N10N11L2Rel064},
    {{N10, N11},                 RELEASE_COMPLETE,             L3_N10N11L2RelComp077},
    {{N10, N11, N12, N19},       INFORMATION,                  L3_N10_N12N19L2Info097},
    {{N10},                      SUSPEND,                      L3_N10L2Suspend107},
    {{N12},                      DISCONNECT,                   L3_N12Disc051},
    {{N12},                      RELEASE,                      L3_N12L2Rel062},
    {{N12},                      RELEASE_COMPLETE,             L3_N12L2RelComp075},
    {{N19},                      {RELEASE, RELEASE_COMPLETE},  L3_N19L2RelRelComp120},
    {{N19},                      STATUS,                       L3_L19Status102},
    {{N22},                      {ALERTING, CALL_PROCEEDING, CONNECT, SETUP_ACK},
                                                               L3_N22L2AlertingConnectCallProcSetupAck121},
    {{N25},                      ALERTING,                     L3_N25L2Alerting004},
    {{N25},                      CALL_PROCEEDING,              L3_N25L2CallProc009},
    {{N25},                      CONNECT,                      L3_N25L2Connect024},
    {{N25},                      SETUP_ACK,                    L3_N25L2SetupAck029},
    {{N25},                      DISCONNECT,                   L3_N25L2Disc052},
    {{N25},                      RELEASE,                      L3_N25L2Rel063},
    {{N25},                      RELEASE_COMPLETE,             L3_N25L2RelComp076},
    {kEveryState,                FACILITY,                     L3_NxxL2Facility080},
    {{N10, N11, N12, N15, N19},  kEveryOther,                  L3_N10_12N15N19WrongMessageFromIndProc122},
};
// clang-format on

constexpr auto Layer3L2NSMessageFuncTable = func_table(kTerminalMessageCells, L3_L2NSUnexpectedMessage);
constexpr auto Layer3L2NSMessageJumpTable = jump_table(kTerminalMessageCells, kNetworkRows, L3_NT_MessageTypeConvTbl);

bool L3_MessageWrongCESProcess(Call& call, const Message& message) {
    if (message.tei == call.tei) return false;
    follow(call, message, Request::kRelease);
    return true;
}

}  // namespace

void L3_NT_GlobalMessageProcess(Call& call, const Message& message) {
    const auto column = L3_NT_ArrangeMessageTo0Base(message.type);
    if (!column) return L3_L2UnexpectedMessage(call, message);
    handler_of(Layer3L2NSMessageFuncTable, Layer3L2NSMessageJumpTable, network_row(call.state), column)(call, message);
}

}  // namespace gw::isdn::l3
