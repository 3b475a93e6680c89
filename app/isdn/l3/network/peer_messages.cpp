// The network side's state table for the terminals' messages.
#include <algorithm>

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

// A terminal's call, and any call that has its terminal.

void L3_N0L2Setup017(Call& call, const Message& setup) {
    if (L3_FindInvalidIE(setup)) return L3_ClearStateNCr(call);
    call.flow = Flow::kIncoming;
    call.tei = setup.tei;
    begin_call(call, N1);
    report(call, setup);
}

void L3_N2L2Info094(Call& call, const Message& m) { report(call, m, {.start = T302}); }
void L3_N1L2Disc044(Call& call, const Message& m) { report(call, m, {.next = N11}); }
void L3_N2L2Rel056(Call& call, const Message& m) { report(call, m, {.stop = T302}); }

// In N22 the call has no terminal yet for the KORB's RELEASE to go to.
void L3_N2N22L2Disc045(Call& call, const Message& m) {
    call.tei = m.tei;
    report(call, m, {.stop = T302, .next = N11});
}

void L3_N12Disc051(Call& call, const Message&) {
    send_with_cause(call, RELEASE, Cause::kNormalClearing, {.start = T308, .next = N19});
}

void L3_N12L2Rel062(Call& call, const Message& m) {
    stop_timer(call, T306);
    report(call, m, {.stop = T305});
}

void L3_N10L2Suspend107(Call& call, const Message&) {
    L3_SendL2Message(call, SUSPEND_REJECT, L3_MakeInfoCause(Cause::kNotImplemented, Location::kLocalPrivateNetwork));
}

void L3_L19Status102(Call& call, const Message& status) {
    if (find_call_state(status) == N0) L3_ClearStateNCr(call);
}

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

void take_connect(Call& call, const Message& m, std::optional<TimerId> stop) {
    report(call, m, {.stop = stop, .next = N8});
    call.tei = m.tei;
    follow(call, m, Request::kConnect);
}

void L3_N6L2Connect021(Call& call, const Message& m) { take_connect(call, m, T303); }
void L3_N7L2Connect022(Call& call, const Message& m) { take_connect(call, m, std::nullopt); }
void L3_N9L2Connect023(Call& call, const Message& m) { take_connect(call, m, T310); }
void L3_N25L2Connect024(Call& call, const Message& m) { take_connect(call, m, T304); }

void release_sender(Call& call, const Message& m) { follow(call, m, Request::kRelease); }

// Messages from a terminal that has not answered the SETUP.

void L3_NT_SendL3StatusMsg(Call& call, const Message& m) {
    send_status(call, m, Cause::kInvalidMessage, Location::kLocalPrivateNetwork);
}

void L3_N6L2Rel058(Call& call, const Message& m) { L3_SendL2Message(call, RELEASE_COMPLETE, {}, m.tei); }

void L3_N6L2RelComp071(Call& call, const Message& m) {
    call.RelCompRcvd = true;
    L3_SaveCause(m);
}

void L3_N9L2RelComp074(Call&, const Message& m) { L3_SaveCause(m); }

// clang-format off
constexpr MessageCell Layer3L2NSMessageJumpTable[] = {
    {{N0},                                 SETUP,            L3_N0L2Setup017},
    {{N6},                                 SETUP_ACK,        L3_N6L2SetupAck027},
    {{N7, N9, N25},                        SETUP_ACK,        L3_N7N9L2SetupAck028},
    {{N8, N22},                            SETUP_ACK,        release_sender},
    {{N6},                                 CALL_PROCEEDING,  L3_N6L2CallProc007},
    {{N7, N9},                             CALL_PROCEEDING,  L3_N7N9L2CallProc008},
    {{N25},                                CALL_PROCEEDING,  L3_N25L2CallProc009},
    {{N8, N22},                            CALL_PROCEEDING,  release_sender},
    {{N6},                                 ALERTING,         L3_N6L2Alerting001},
    {{N7},                                 ALERTING,         L3_N7L2Alerting002},
    {{N9},                                 ALERTING,         L3_N9L2Alerting003},
    {{N25},                                ALERTING,         L3_N25L2Alerting004},
    {{N8, N22},                            ALERTING,         release_sender},
    {{N7, N9, N25},                        PROGRESS,         L3_NT_SendL3StatusMsg},
    {{N6},                                 CONNECT,          L3_N6L2Connect021},
    {{N7},                                 CONNECT,          L3_N7L2Connect022},
    {{N9},                                 CONNECT,          L3_N9L2Connect023},
    {{N25},                                CONNECT,          L3_N25L2Connect024},
    {{N8, N22},                            CONNECT,          release_sender},
    {{N10},                                CONNECT_ACK,      report_only},

    {{N1, N3, N4, N10, N17},               DISCONNECT,       L3_N1L2Disc044},
    {{N2, N22},                            DISCONNECT,       L3_N2N22L2Disc045},
    {{N7, N8, N9, N25},                    DISCONNECT,       L3_NT_SendL3StatusMsg},
    {{N12},                                DISCONNECT,       L3_N12Disc051},
    {{N0, N22},                            RELEASE,          complete_release_and_clear},
    {{N1, N3, N4, N10, N11},               RELEASE,          report_only},
    {{N2},                                 RELEASE,          L3_N2L2Rel056},
    {{N6, N7, N8, N9, N25},                RELEASE,          L3_N6L2Rel058},
    {{N12},                                RELEASE,          L3_N12L2Rel062},
    {{N19},                                RELEASE,          report_and_clear},
    {{N0, N7, N8},                         RELEASE_COMPLETE, ignore},
    {{N1, N2, N3, N4, N10, N11, N12, N19}, RELEASE_COMPLETE, report_and_clear},
    {{N6},                                 RELEASE_COMPLETE, L3_N6L2RelComp071},
    {{N9, N25},                            RELEASE_COMPLETE, L3_N9L2RelComp074},

    {{N2},                                 INFORMATION,      L3_N2L2Info094},
    {{N3, N4, N10, N11, N12, N19},         INFORMATION,      report_only},
    {{N7, N8, N9, N25},                    INFORMATION,      L3_NT_SendL3StatusMsg},
    {{N0},                                 STATUS,           answer_status_when_idle},
    {{N19},                                STATUS,           L3_L19Status102},
    {{N10},                                SUSPEND,          L3_N10L2Suspend107},
    {kEveryState,                          FACILITY,         report_only},
};

// Any other type gets a STATUS; one of these without a cell is dropped.
constexpr std::array L3_NT_MessageTypeConvTbl{
    ALERTING, CALL_PROCEEDING, PROGRESS, SETUP, CONNECT, SETUP_ACK, CONNECT_ACK, USER_INFORMATION, DISCONNECT, RELEASE,
    RELEASE_COMPLETE, FACILITY, NOTIFY, CONGESTION_CONTROL, INFORMATION, STATUS, SUSPEND, RESUME, RESTART_ACK,
};
// clang-format on
static_assert(no_cell_is_filled_twice(Layer3L2NSMessageJumpTable));

// In these states only the call's own terminal is heard, FACILITY apart. Any other is released.
constexpr States kTerminalIsFixed{N10, N11, N12, N15, N19};

bool L3_MessageWrongCESProcess(Call& call, const Message& message) {
    if (!kTerminalIsFixed.has(call.state) || message.type == FACILITY || message.tei == call.tei) return false;
    release_sender(call, message);
    return true;
}

}  // namespace

void L3_NT_GlobalMessageProcess(Call& call, const Message& message) {
    const auto& known = L3_NT_MessageTypeConvTbl;
    if (std::find(known.begin(), known.end(), message.type) == known.end())
        return L3_L2UnexpectedMessage(call, message);
    if (L3_MessageWrongCESProcess(call, message)) return;

    if (!run_cell(Layer3L2NSMessageJumpTable, call.state, message.type, call, message) &&
        !kTerminalIsFixed.has(call.state)) {
        L3_PrintMessageError(call, "L3_L2NSUnexpectedMessage");
    }
}

}  // namespace gw::isdn::l3
