#include "app/isdn/l3/network/terminal_processes.h"

#include <algorithm>

#include "app/core/board.h"
#include "app/isdn/l3/network/jump_tables.h"
#include "app/isdn/l3/network/offered_call.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

constexpr size_t kMostTerminals = 8;

struct Process {
    CallState state = N0;
    uint8_t tei = kNoTei;  // kNoTei: the record is free
};

std::array<std::array<Process, kMostTerminals>, core::kMaxChannels> SubProcess;

// Their mailboxes hold the B-channel id in place of the line, and a message from its type on, or none.
COM_QUEUE L3TOSUBQ;
COM_QUEUE SUBTOL3Q;

std::span<Process> records_of(const Call& call) {
    return std::span{SubProcess[call.bch]}.first(std::min<size_t>(core::MAX_NUM_OF_TE_PER_LINE, kMostTerminals));
}

Process* record_with(const Call& call, uint8_t tei) {
    for (Process& process : records_of(call)) {
        if (process.tei == tei) return &process;
    }
    return nullptr;
}

Process* L3_GetSubProcess(const Call& call, uint8_t tei) { return tei == kNoTei ? nullptr : record_with(call, tei); }
Process* L3_GetAvailableSubProcess(const Call& call) { return record_with(call, kNoTei); }

void L3_DestroyProcess(const Call& call, Process& process) {
    stop_all_timers(call, process.tei);
    process = {};
}

void post(COM_QUEUE& queue, uint8_t id, const Call& call, uint8_t tei, const Message* message) {
    ISDN_MAILBOX mailbox{.id = static_cast<MailboxId>(id), .line = call.bch, .tei = tei};
    ByteWriter writer{mailbox.message};
    if (message != nullptr) writer.u8(raw(message->type)).bytes(message->ies);

    // The pass drains these queues as fast as messages can come, so a refusal has no handling.
    static_cast<void>(COM_AddQ(queue, mailbox, writer.size()));
}

// Without a message the type is 0, under which nothing is reported.
Message message_in(const ISDN_MAILBOX& mailbox) {
    ByteReader reader{mailbox.bytes()};
    return {static_cast<MessageType>(reader.u8()), reader.rest(), mailbox.tei};
}

// A process together with its call, as the handlers see it. It runs at most one timer, the one of its state,
// so leaving a state stops them all.
struct Terminal {
    Call& call;
    Process& process;

    void enter(CallState state, std::optional<TimerId> timer = std::nullopt) const {
        stop_timers();
        if (timer) start_timer(call, *timer, Run::kFirst, process.tei);
        process.state = state;
    }
    void stop_timers() const { stop_all_timers(call, process.tei); }
    void send(MessageType type, Bytes ies = {}) const { L3_SendL2MsgFromInd(call, type, ies, process.tei); }
};

void L3_SendMsgToGlobalProcess(Terminal terminal, Indication indication, const Message& message) {
    post(SUBTOL3Q, raw(indication), terminal.call, terminal.process.tei, &message);
}

void L3_SendIndToGlobalProcess(Terminal terminal, Indication indication) {
    post(SUBTOL3Q, raw(indication), terminal.call, terminal.process.tei, nullptr);
}

void release(Terminal terminal) {
    terminal.send(RELEASE, L3_MakeInfoCause(Cause::kNormalClearing));
    terminal.enter(N19, T308);
}

void end(Terminal terminal) {
    L3_SendIndToGlobalProcess(terminal, Indication::kEnded);
    L3_DestroyProcess(terminal.call, terminal.process);
}

void leave_and_end(Terminal terminal) {
    L3_SendIndToGlobalProcess(terminal, Indication::kLeaving);
    end(terminal);
}

void L3_N9IT310AndDiscMsgCommon(Terminal terminal) {
    L3_SendIndToGlobalProcess(terminal, Indication::kLeaving);
    release(terminal);
}

using ProcessHandler = void(Terminal, const Message&);

// The rows of the processes' tables.
[[nodiscard]] constexpr uint8_t L3_IndividualProcStateConvTbl(CallState state) {
    switch (state) {
        case N7: return 1;
        case N8: return 2;
        case N9: return 3;
        case N19: return 4;
        case N25: return 5;
        default: return 0;
    }
}
constexpr size_t kProcessStateRows = 6;

// The global process's requests.

void L3_N0IAlertingReq002(Terminal terminal, const Message&) { terminal.enter(N7); }
void L3_N0IConnectReq003(Terminal terminal, const Message&) { terminal.enter(N8); }
void L3_N0ICallProcReq004(Terminal terminal, const Message&) { terminal.enter(N9, T310); }
void L3_N0ISetupAckReq005(Terminal terminal, const Message&) { terminal.enter(N25, T304); }
void L3_NxxIEndProcess006(Terminal terminal, const Message&) { L3_DestroyProcess(terminal.call, terminal.process); }

// Entering N19 stops the timer of the state left: T310 in N9, T304 in N25.
void L3_N0IReleaseReq007(Terminal terminal, const Message&) { release(terminal); }
void L3_N7_8IReleaseReq008(Terminal terminal, const Message&) { release(terminal); }
void L3_N9IReleaseReq009(Terminal terminal, const Message&) { release(terminal); }
void L3_N25IReleaseReq010(Terminal terminal, const Message&) { release(terminal); }

void L3_N7_8IInfoReq012(Terminal terminal, const Message& m) { terminal.send(INFORMATION, m.ies); }
void L3_N25IInfoReq013(Terminal terminal, const Message& m) {
    terminal.send(INFORMATION, m.ies);
    terminal.enter(N25, T304);
}

// The terminal's link or TEI is gone: nothing more can reach it. Its link coming up changes nothing.
void L3_N7_25IDlReleaseInd017(Terminal terminal, const Message&) { leave_and_end(terminal); }

void L3_IndReqError(Terminal, const Message&) {}

// clang-format off
constexpr uint8_t Layer3IndivProcReqJumpTable[16][kProcessStateRows] = {
    // N0  N7  N8  N9 N19 N25
    {   2,  0,  0,  0,  0,  0},  // alerting
    {   3,  0,  0,  0,  0,  0},  // connect
    {   4,  0,  0,  0,  0,  0},  // call proceeding
    {   5,  0,  0,  0,  0,  0},  // setup acknowledge
    {   6,  6,  6,  6,  6,  6},  // end
    {   7,  8,  8,  9,  0, 10},  // release
    {   0, 12, 12,  0,  0, 13},  // information
    {   0,  0,  0,  0,  0,  0},  // not in use
    {   0, 17, 17, 17, 17, 17},  // data-link event
    {   0,  0,  0,  0,  0,  0},  // peer message, which has a table of its own
    {   0,  0,  0,  0,  0,  0},
    {   0,  0,  0,  0,  0,  0},
    {   0,  0,  0,  0,  0,  0},
    {   0,  0,  0,  0,  0,  0},
    {   0,  0,  0,  0,  0,  0},
    {   0,  0,  0,  0,  0,  0},
};

constexpr auto Layer3IndivProcReqFuncTable = FuncTableBuilder<ProcessHandler, 19>{L3_IndReqError}
    .serve({2}, L3_N0IAlertingReq002).serve({3}, L3_N0IConnectReq003).serve({4}, L3_N0ICallProcReq004)
    .serve({5}, L3_N0ISetupAckReq005).serve({6}, L3_NxxIEndProcess006).serve({7}, L3_N0IReleaseReq007)
    .serve({8}, L3_N7_8IReleaseReq008).serve({9}, L3_N9IReleaseReq009).serve({10}, L3_N25IReleaseReq010)
    .serve({12}, L3_N7_8IInfoReq012).serve({13}, L3_N25IInfoReq013).serve({17}, L3_N7_25IDlReleaseInd017)
    .table();
// clang-format on
static_assert(every_cell_is_served(Layer3IndivProcReqJumpTable, Layer3IndivProcReqFuncTable));

void run_request(Terminal terminal, uint8_t request, const Message& message) {
    const uint8_t slot =
        request < std::size(Layer3IndivProcReqJumpTable)
            ? Layer3IndivProcReqJumpTable[request][L3_IndividualProcStateConvTbl(terminal.process.state)]
            : 0;
    Layer3IndivProcReqFuncTable[slot](terminal, message);
}

// The terminal's messages. Entering a state stops the timer of the one left.

void L3_N9IAlertingMsg001(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kAlerting, m);
    terminal.enter(N7);
}
void L3_N25IAlertingMsg002(Terminal terminal, const Message& m) { L3_N9IAlertingMsg001(terminal, m); }

void L3_N25ICallProceedingMsg003(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kCallProceeding, m);
    terminal.enter(N9, T310);
}

void L3_N7IProgressMsg005(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kProgress, m);
}
void L3_N9IProgressMsg006(Terminal terminal, const Message& m) {
    terminal.stop_timers();
    L3_N7IProgressMsg005(terminal, m);
}
void L3_N25IProgressMsg007(Terminal terminal, const Message& m) { L3_N9IProgressMsg006(terminal, m); }

void L3_N7IConnectMsg009(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kConnect, m);
    terminal.enter(N8);
}
void L3_N9IConnectMsg010(Terminal terminal, const Message& m) { L3_N7IConnectMsg009(terminal, m); }
void L3_N25IConnectMsg011(Terminal terminal, const Message& m) { L3_N7IConnectMsg009(terminal, m); }

void L3_N7_8IDisconnectMsg013(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kLeaving, m);
    release(terminal);
}
void L3_N9IDisconnectMsg014(Terminal terminal, const Message&) { L3_N9IT310AndDiscMsgCommon(terminal); }
void L3_N25IDisconnectMsg016(Terminal terminal, const Message&) { L3_N9IT310AndDiscMsgCommon(terminal); }

void L3_N7_8IReleaseMsg018(Terminal terminal, const Message&) {
    terminal.send(RELEASE_COMPLETE);
    leave_and_end(terminal);
}
void L3_N9IReleaseMsg019(Terminal terminal, const Message& m) { L3_N7_8IReleaseMsg018(terminal, m); }
void L3_N25IReleaseMsg021(Terminal terminal, const Message& m) { L3_N7_8IReleaseMsg018(terminal, m); }
void L3_N19IReleaseMsg020(Terminal terminal, const Message&) { end(terminal); }
void L3_N19IReleaseCompleteMsg025(Terminal terminal, const Message&) { end(terminal); }

void L3_N7_8IReleaseCompleteMsg023(Terminal terminal, const Message&) { leave_and_end(terminal); }
void L3_N9IReleaseCompleteMsg024(Terminal terminal, const Message& m) { L3_N7_8IReleaseCompleteMsg023(terminal, m); }
void L3_N25IReleaseCompleteMsg026(Terminal terminal, const Message& m) { L3_N7_8IReleaseCompleteMsg023(terminal, m); }

// Anything else is dropped: before the terminal has been chosen its INFORMATION and STATUS are not reported.
void L3_IndL2MsgReserved(Terminal, const Message&) {}

constexpr std::array L3_L2ToIndMsgConvTbl{
    ALERTING, CALL_PROCEEDING, PROGRESS, CONNECT, DISCONNECT, RELEASE, RELEASE_COMPLETE, INFORMATION, STATUS,
};

// clang-format off
constexpr uint8_t Layer2IndivProcMessageJumpTable[L3_L2ToIndMsgConvTbl.size()][kProcessStateRows] = {
    // N0  N7  N8  N9 N19 N25
    {   0,  0,  0,  1,  0,  2},  // ALERTING
    {   0,  0,  0,  0,  0,  3},  // CALL PROCEEDING
    {   0,  5,  0,  6,  0,  7},  // PROGRESS
    {   0,  9,  0, 10,  0, 11},  // CONNECT
    {   0, 13, 13, 14,  0, 16},  // DISCONNECT
    {   0, 18, 18, 19, 20, 21},  // RELEASE
    {   0, 23, 23, 24, 25, 26},  // RELEASE COMPLETE
    {   0,  0,  0,  0,  0,  0},  // INFORMATION
    {   0,  0,  0,  0,  0,  0},  // STATUS
};

constexpr auto Layer2IndivProcMessageFuncTable = FuncTableBuilder<ProcessHandler, 33>{L3_IndL2MsgReserved}
    .serve({1}, L3_N9IAlertingMsg001).serve({2}, L3_N25IAlertingMsg002).serve({3}, L3_N25ICallProceedingMsg003)
    .serve({5}, L3_N7IProgressMsg005).serve({6}, L3_N9IProgressMsg006).serve({7}, L3_N25IProgressMsg007)
    .serve({9}, L3_N7IConnectMsg009).serve({10}, L3_N9IConnectMsg010).serve({11}, L3_N25IConnectMsg011)
    .serve({13}, L3_N7_8IDisconnectMsg013).serve({14}, L3_N9IDisconnectMsg014)
    .serve({16}, L3_N25IDisconnectMsg016).serve({18}, L3_N7_8IReleaseMsg018).serve({19}, L3_N9IReleaseMsg019)
    .serve({20}, L3_N19IReleaseMsg020).serve({21}, L3_N25IReleaseMsg021)
    .serve({23}, L3_N7_8IReleaseCompleteMsg023).serve({24}, L3_N9IReleaseCompleteMsg024)
    .serve({25}, L3_N19IReleaseCompleteMsg025).serve({26}, L3_N25IReleaseCompleteMsg026)
    .table();
// clang-format on
static_assert(every_cell_is_served(Layer2IndivProcMessageJumpTable, Layer2IndivProcMessageFuncTable));

// The terminal's timers.

void L3_IndT304ToutProc(Terminal terminal, Run) {
    L3_SendIndToGlobalProcess(terminal, Indication::kEnded);
    release(terminal);
}

void L3_IndT308ToutProc(Terminal terminal, Run run) {
    if (run == Run::kSecond) return end(terminal);
    terminal.send(RELEASE, L3_MakeInfoCause(Cause::kNormalClearing));
    start_timer(terminal.call, T308, Run::kSecond, terminal.process.tei);
}

void L3_IndT310ToutProc(Terminal terminal, Run) { L3_N9IT310AndDiscMsgCommon(terminal); }

// An expiry that no longer fits the state.
void L3_IndTimeoutOutOfState(Terminal, Run) {}

constexpr std::array<CallState, 6> kProcessRows{N0, N7, N8, N9, N19, N25};

// clang-format off
constexpr Cell<TimerId, void(Terminal, Run)> kTimeouts[] = {
    {{N25}, T304, L3_IndT304ToutProc},
    {{N19}, T308, L3_IndT308ToutProc},
    {{N9},  T310, L3_IndT310ToutProc},
};
// clang-format on

constexpr std::array kTimers{T304, T308, T310};
constexpr auto kTimeoutFuncTable = func_table(kTimeouts, L3_IndTimeoutOutOfState);
constexpr auto kTimeoutJumpTable = jump_table(kTimeouts, kProcessRows, kTimers);

// A terminal's second message must not overtake the request that gives its process a state: it would find no cell.
Process* started_process(const Call& call, uint8_t tei) {
    const Process* const process = L3_GetSubProcess(call, tei);
    while (process != nullptr && process->tei == tei && process->state == N0 && serve_request()) {
    }
    return L3_GetSubProcess(call, tei);
}

}  // namespace

void L3_InitSubProcesses() {
    SubProcess = {};
    COM_InitQ(L3TOSUBQ);
    COM_InitQ(SUBTOL3Q);
}

void L3_CreateProcess(const Call& call, uint8_t tei) {
    if (L3_TEIHasIndividualProcess(call, tei)) return;
    if (Process* const unused = L3_GetAvailableSubProcess(call)) *unused = {N0, tei};
}

bool L3_TEIHasIndividualProcess(const Call& call, uint8_t tei) { return L3_GetSubProcess(call, tei) != nullptr; }

bool L3_OtherCESAvailableToProceed(const Call& call) {
    const auto records = records_of(call);
    return std::any_of(records.begin(), records.end(), [](const Process& process) { return process.tei != kNoTei; });
}

void L3_SendToSubProcess(const Call& call, Request request, uint8_t tei) {
    post(L3TOSUBQ, raw(request), call, tei, nullptr);
}

void L3_SendMsgToSubProcess(const Call& call, const Message& message, Request request, uint8_t tei) {
    post(L3TOSUBQ, raw(request), call, tei, &message);
}

void L3_ReleaseAllSubProcess(const Call& call) { L3_ReleaseAllSubProcessExceptPSCES(call, kNoTei); }

void L3_ReleaseAllSubProcessExceptPSCES(const Call& call, uint8_t chosen_tei) {
    for (const Process& process : records_of(call)) {
        if (process.tei == kNoTei || process.tei == chosen_tei || process.state == N19) continue;
        L3_SendToSubProcess(call, Request::kRelease, process.tei);
    }
}

void L3_SendInfoAllSubProcess(const Call& call, const Message& information, States in_states) {
    for (const Process& process : records_of(call)) {
        if (process.tei == kNoTei) continue;

        // What a new process is about to be is known only when its first request has been served.
        if (process.state == N0 || in_states.has(process.state)) {
            L3_SendMsgToSubProcess(call, information, Request::kInformation, process.tei);
        }
    }
}

void L3_NT_SubProcMessageProcess(Call& call, const Message& message) {
    Process* const process = started_process(call, message.tei);
    if (process == nullptr) return;
    const auto column = column_of(L3_L2ToIndMsgConvTbl, message.type);
    const uint8_t slot =
        column ? Layer2IndivProcMessageJumpTable[*column][L3_IndividualProcStateConvTbl(process->state)] : 0;
    Layer2IndivProcMessageFuncTable[slot](Terminal{call, *process}, message);
}

void L3_NT_IndProcTimeOutProcess(Call& call, uint8_t tei, TimerId id, Run run) {
    if (Process* const process = L3_GetSubProcess(call, tei)) {
        const auto column = column_of(kTimers, id);
        if (!column) return;
        kTimeoutFuncTable[kTimeoutJumpTable[L3_IndividualProcStateConvTbl(process->state)][*column]](
            Terminal{call, *process}, run);
    }
}

void L3_NT_SubProcDataLinkLost(Call& call, uint8_t tei) {
    if (Process* const process = started_process(call, tei)) {
        run_request(Terminal{call, *process}, raw(Request::kDataLinkEvent), Message{.tei = tei});
    }
}

bool serve_request() {
    ISDN_MAILBOX mailbox;
    if (!COM_DeleteQ(L3TOSUBQ, mailbox)) return false;

    Call& call = L3_GetControlBoxWithId(mailbox.line);
    if (Process* const process = L3_GetSubProcess(call, mailbox.tei)) {
        run_request(Terminal{call, *process}, raw(mailbox.id), message_in(mailbox));
    }
    return true;
}

bool serve_indication() {
    ISDN_MAILBOX mailbox;
    if (!COM_DeleteQ(SUBTOL3Q, mailbox)) return false;
    L3_NT_SubProcessIndProcess(L3_GetControlBoxWithId(mailbox.line), static_cast<Indication>(mailbox.id),
                               message_in(mailbox));
    return true;
}

}  // namespace gw::isdn::l3
