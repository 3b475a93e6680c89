// The network side's state table for the terminals' messages.
#include "app/isdn/l3/error_answers.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/jump_tables.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/terminal_processes.h"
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
void L3_N3N4L2Disc046(Call& call, const Message& m) { L3_N1L2Disc044(call, m); }
void L3_N10N17Disc050(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) L3_N1L2Disc044(call, m);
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
void L3_N10N11L2RelComp077(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) report_and_clear(call, m);
}
void L3_N12L2RelComp075(Call& call, const Message& m) { L3_N10N11L2RelComp077(call, m); }
void L3_N19L2RelRelComp120(Call& call, const Message& m) { L3_N10N11L2RelComp077(call, m); }

void L3_N2L2Info094(Call& call, const Message& m) { report(call, m, {.start = T302}); }
void L3_N3N4L2Info095(Call& call, const Message& m) { report_only(call, m); }
void L3_N10_N12N19L2Info097(Call& call, const Message& m) {
    if (!L3_MessageWrongCESProcess(call, m)) report_only(call, m);
}
void L3_N10L2ConnectAck032(Call& call, const Message& m) { L3_N10_N12N19L2Info097(call, m); }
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
void L3_N25L2SetupAck029(Call& call, const Message& m) { L3_N7N9L2SetupAck028(call, m); }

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
void L3_N22L2AlertingConnectCallProcSetupAck121(Call& call, const Message& m) {
    L3_N8L2ConnSetupAckCallProcAlerting119(call, m);
}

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

void L3_N6L2Rel058(Call& call, const Message& m) { L3_SendL2Message(call, RELEASE_COMPLETE, {}, m.tei); }
void L3_N7L2Rel059(Call& call, const Message& m) { L3_N6L2Rel058(call, m); }
void L3_N8L2Rel060(Call& call, const Message& m) { L3_N6L2Rel058(call, m); }
void L3_N9L2Rel061(Call& call, const Message& m) { L3_N6L2Rel058(call, m); }
void L3_N25L2Rel063(Call& call, const Message& m) { L3_N6L2Rel058(call, m); }

void L3_N6L2RelComp071(Call& call, const Message& m) {
    call.RelCompRcvd = true;
    L3_SaveCause(m);
}

void L3_N9L2RelComp074(Call&, const Message& m) { L3_SaveCause(m); }
void L3_N25L2RelComp076(Call& call, const Message& m) { L3_N9L2RelComp074(call, m); }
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

// clang-format off
constexpr uint8_t Layer3L2NSMessageJumpTable[L3_NT_MessageTypeConvTbl.size()][kNetworkStateRows] = {
    // N0  N1  N2  N3  N4  N6  N7  N8  N9 N10 N11 N12 N15 N17 N19 N22 N25
    {   0,  0,  0,  0,  0,  1,  2,119,  3,122,122,122,122,  0,122,121,  4},  // ALERTING
    {   0,  0,  0,  0,  0,  7,  8,119,  8,122,122,122,122,  0,122,121,  9},  // CALL PROCEEDING
    {   0,  0,  0,  0,  0,  0, 12,  0, 13,122,122,122,122,  0,122,  0, 12},  // PROGRESS
    {  17,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,122,  0,  0},  // SETUP
    {   0,  0,  0,  0,  0, 21, 22,119, 23,122,122,122,122,  0,122,121, 24},  // CONNECT
    {   0,  0,  0,  0,  0, 27, 28,119, 28,122,122,122,122,  0,122,121, 29},  // SETUP ACKNOWLEDGE
    {   0,  0,  0,  0,  0,  0,  0,  0,  0, 32,122,122,122,  0,122,  0,  0},  // CONNECT ACKNOWLEDGE
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,122,  0,  0},  // USER INFORMATION
    {   0, 44, 45, 46, 46,  0, 47, 48, 49, 50,122, 51,122, 50,122, 45, 52},  // DISCONNECT
    {  54, 55, 56, 57, 57, 58, 59, 60, 61, 64, 64, 62,122,  0,120, 54, 63},  // RELEASE
    {  67, 68, 69, 70, 70, 71, 72, 73, 74, 77, 77, 75,122,  0,120,  0, 76},  // RELEASE COMPLETE
    {  80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80},  // FACILITY
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,122,  0,  0},  // NOTIFY
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,122,  0,  0},  // CONGESTION CONTROL
    {   0,  0, 94, 95, 95,  0, 96, 96, 96, 97, 97, 97,122,  0, 97,  0, 96},  // INFORMATION
    { 101,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,102,  0,  0},  // STATUS
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,107,122,122,122,  0,122,  0,  0},  // SUSPEND
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,122,  0,  0},  // RESUME
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,122,122,122,122,  0,122,  0,  0},  // RESTART ACKNOWLEDGE
};
// clang-format on

void L3_L2NSUnexpectedMessage(Call& call, const Message&) { L3_PrintMessageError(call, "L3_L2NSUnexpectedMessage"); }

using Handler = void(Call&, const Message&);

// clang-format off
constexpr auto Layer3L2NSMessageFuncTable = FuncTableBuilder<Handler, 123>{L3_L2NSUnexpectedMessage}
    .serve({1}, L3_N6L2Alerting001).serve({2}, L3_N7L2Alerting002).serve({3}, L3_N9L2Alerting003)
    .serve({4}, L3_N25L2Alerting004).serve({7}, L3_N6L2CallProc007).serve({8}, L3_N7N9L2CallProc008)
    .serve({9}, L3_N25L2CallProc009).serve({12}, L3_N7N25L2Prog012).serve({13}, L3_N9L2Prog013)
    .serve({17}, L3_N0L2Setup017).serve({21}, L3_N6L2Connect021).serve({22}, L3_N7L2Connect022)
    .serve({23}, L3_N9L2Connect023).serve({24}, L3_N25L2Connect024).serve({27}, L3_N6L2SetupAck027)
    .serve({28}, L3_N7N9L2SetupAck028).serve({29}, L3_N25L2SetupAck029).serve({32}, L3_N10L2ConnectAck032)
    .serve({44}, L3_N1L2Disc044).serve({45}, L3_N2N22L2Disc045).serve({46}, L3_N3N4L2Disc046)
    .serve({47}, L3_N7L2Disc047).serve({48}, L3_N8L2Disc048).serve({49}, L3_N9L2Disc049)
    .serve({50}, L3_N10N17Disc050).serve({51}, L3_N12Disc051).serve({52}, L3_N25L2Disc052)
    .serve({54}, L3_N0N22L2Rel054).serve({55}, L3_N1L2Rel055).serve({56}, L3_N2L2Rel056)
    .serve({57}, L3_N3N4L2Rel057).serve({58}, L3_N6L2Rel058).serve({59}, L3_N7L2Rel059)
    .serve({60}, L3_N8L2Rel060).serve({61}, L3_N9L2Rel061).serve({62}, L3_N12L2Rel062)
    .serve({63}, L3_N25L2Rel063).serve({64}, L3_N10N11L2Rel064).serve({67}, L3_N0L2RelComp067)
    .serve({68}, L3_N1L2RelComp068).serve({69}, L3_N2L2RelComp069).serve({70}, L3_N3N4L2RelComp070)
    .serve({71}, L3_N6L2RelComp071).serve({72}, L3_N7L2RelComp072).serve({73}, L3_N8L2RelComp073)
    .serve({74}, L3_N9L2RelComp074).serve({75}, L3_N12L2RelComp075).serve({76}, L3_N25L2RelComp076)
    .serve({77}, L3_N10N11L2RelComp077).serve({80}, L3_NxxL2Facility080).serve({94}, L3_N2L2Info094)
    .serve({95}, L3_N3N4L2Info095).serve({96}, L3_N7N8N9N25L2Info096).serve({97}, L3_N10_N12N19L2Info097)
    .serve({101}, L3_N0L2Status101).serve({102}, L3_L19Status102).serve({107}, L3_N10L2Suspend107)
    .serve({119}, L3_N8L2ConnSetupAckCallProcAlerting119).serve({120}, L3_N19L2RelRelComp120)
    .serve({121}, L3_N22L2AlertingConnectCallProcSetupAck121)
    .serve({122}, L3_N10_12N15N19WrongMessageFromIndProc122)
    .table();
// clang-format on
static_assert(every_cell_is_served(Layer3L2NSMessageJumpTable, Layer3L2NSMessageFuncTable));

bool L3_MessageWrongCESProcess(Call& call, const Message& message) {
    if (message.tei == call.tei) return false;
    follow(call, message, Request::kRelease);
    return true;
}

}  // namespace

void L3_NT_GlobalMessageProcess(Call& call, const Message& message) {
    const auto column = L3_NT_ArrangeMessageTo0Base(message.type);
    if (!column) return L3_L2UnexpectedMessage(call, message);
    Layer3L2NSMessageFuncTable[Layer3L2NSMessageJumpTable[*column][network_row(call.state)]](call, message);
}

}  // namespace gw::isdn::l3
