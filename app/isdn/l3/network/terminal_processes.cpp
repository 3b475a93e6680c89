#include "app/isdn/l3/network/terminal_processes.h"

#include <algorithm>

#include "app/core/board.h"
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

// The global process's requests.

void L3_N0IAlertingReq002(Terminal terminal, const Message&) { terminal.enter(N7); }
void L3_N0IConnectReq003(Terminal terminal, const Message&) { terminal.enter(N8); }
void L3_N0ICallProcReq004(Terminal terminal, const Message&) { terminal.enter(N9, T310); }
void L3_N0ISetupAckReq005(Terminal terminal, const Message&) { terminal.enter(N25, T304); }
void L3_NxxIEndProcess006(Terminal terminal, const Message&) { L3_DestroyProcess(terminal.call, terminal.process); }
void L3_N0IReleaseReq007(Terminal terminal, const Message&) { release(terminal); }
void L3_N7_8IInfoReq012(Terminal terminal, const Message& m) { terminal.send(INFORMATION, m.ies); }

void L3_N25IInfoReq013(Terminal terminal, const Message& m) {
    terminal.send(INFORMATION, m.ies);
    terminal.enter(N25, T304);
}

// clang-format off
constexpr Cell<Request, ProcessHandler> Layer3IndivProcReqJumpTable[] = {
    {{N0},                  Request::kAlerting,       L3_N0IAlertingReq002},
    {{N0},                  Request::kConnect,        L3_N0IConnectReq003},
    {{N0},                  Request::kCallProceeding, L3_N0ICallProcReq004},
    {{N0},                  Request::kSetupAck,       L3_N0ISetupAckReq005},
    {kEveryState,           Request::kEnd,            L3_NxxIEndProcess006},
    {{N0, N7, N8, N9, N25}, Request::kRelease,        L3_N0IReleaseReq007},
    {{N7, N8},              Request::kInformation,    L3_N7_8IInfoReq012},
    {{N25},                 Request::kInformation,    L3_N25IInfoReq013},
};
// clang-format on

// The terminal's messages.

void L3_N25ICallProceedingMsg003(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kCallProceeding, m);
    terminal.enter(N9, T310);
}

void L3_N9IAlertingMsg001(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kAlerting, m);
    terminal.enter(N7);
}

void L3_N7IProgressMsg005(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kProgress, m);
    terminal.stop_timers();
}

void L3_N7IConnectMsg009(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kConnect, m);
    terminal.enter(N8);
}

void L3_N7_8IDisconnectMsg013(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kLeaving, m);
    release(terminal);
}

void L3_N7_8IReleaseMsg018(Terminal terminal, const Message&) {
    terminal.send(RELEASE_COMPLETE);
    leave_and_end(terminal);
}

void L3_N9IDisconnectMsg014(Terminal terminal, const Message&) { L3_N9IT310AndDiscMsgCommon(terminal); }
void L3_N7_8IReleaseCompleteMsg023(Terminal terminal, const Message&) { leave_and_end(terminal); }
void L3_N19IReleaseMsg020(Terminal terminal, const Message&) { end(terminal); }

// Any other message is dropped: a terminal's INFORMATION or FACILITY is not reported before it has been chosen.
// clang-format off
constexpr Cell<MessageType, ProcessHandler> Layer2IndivProcMessageJumpTable[] = {
    {{N25},             CALL_PROCEEDING,  L3_N25ICallProceedingMsg003},
    {{N9, N25},         ALERTING,         L3_N9IAlertingMsg001},
    {{N7, N9, N25},     PROGRESS,         L3_N7IProgressMsg005},
    {{N7, N9, N25},     CONNECT,          L3_N7IConnectMsg009},
    {{N7, N8},          DISCONNECT,       L3_N7_8IDisconnectMsg013},
    {{N9, N25},         DISCONNECT,       L3_N9IDisconnectMsg014},
    {{N7, N8, N9, N25}, RELEASE,          L3_N7_8IReleaseMsg018},
    {{N19},             RELEASE,          L3_N19IReleaseMsg020},
    {{N7, N8, N9, N25}, RELEASE_COMPLETE, L3_N7_8IReleaseCompleteMsg023},
    {{N19},             RELEASE_COMPLETE, L3_N19IReleaseMsg020},
};
// clang-format on
static_assert(no_cell_is_filled_twice(Layer2IndivProcMessageJumpTable));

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

constexpr Cell<TimerId, void(Terminal, Run)> kTimeouts[] = {
    {{N25}, T304, L3_IndT304ToutProc},
    {{N19}, T308, L3_IndT308ToutProc},
    {{N9}, T310, L3_IndT310ToutProc},
};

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
    if (Process* const unused = record_with(call, kNoTei)) *unused = {N0, tei};
}

bool L3_TEIHasIndividualProcess(const Call& call, uint8_t tei) { return L3_GetSubProcess(call, tei) != nullptr; }

bool L3_OtherCESAvailableToProceed(const Call& call) {
    const auto records = records_of(call);
    return std::any_of(records.begin(), records.end(), [](const Process& process) { return process.tei != kNoTei; });
}

void L3_SendToSubProcess(const Call& call, Request request, uint8_t tei) {
    post(L3TOSUBQ, raw(request), call, tei, nullptr);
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
            post(L3TOSUBQ, raw(Request::kInformation), call, process.tei, &information);
        }
    }
}

void L3_NT_SubProcMessageProcess(Call& call, const Message& message) {
    if (Process* const process = started_process(call, message.tei)) {
        run_cell(Layer2IndivProcMessageJumpTable, process->state, message.type, Terminal{call, *process}, message);
    }
}

void L3_NT_IndProcTimeOutProcess(Call& call, uint8_t tei, TimerId id, Run run) {
    if (Process* const process = L3_GetSubProcess(call, tei)) {
        run_cell(kTimeouts, process->state, id, Terminal{call, *process}, run);
    }
}

void L3_N7_25IDlReleaseInd017(Call& call, uint8_t tei) {
    if (Process* const process = L3_GetSubProcess(call, tei)) leave_and_end({call, *process});
}

bool serve_request() {
    ISDN_MAILBOX mailbox;
    if (!COM_DeleteQ(L3TOSUBQ, mailbox)) return false;

    Call& call = L3_GetControlBoxWithId(mailbox.line);
    if (Process* const process = L3_GetSubProcess(call, mailbox.tei)) {
        run_cell(Layer3IndivProcReqJumpTable, process->state, static_cast<Request>(mailbox.id),
                 Terminal{call, *process}, message_in(mailbox));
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
