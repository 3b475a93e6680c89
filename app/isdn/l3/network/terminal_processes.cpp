/*
 * Runs one state machine per terminal that answers an offered call, in records kept by B channel
 * and TEI. Requests from the global process wait in one queue until serve_request runs them; a
 * terminal's messages, timer expiries and link loss are handled at once. Each event picks a
 * handler from a compile-time table by the process's state, and the handler sends to the terminal,
 * moves the state with its timer, or posts an indication that serve_indication passes on. A new
 * process sits in N0 until its first request is served, so messages and link loss serve waiting
 * requests first.
 */
#include "app/isdn/l3/network/terminal_processes.h"

#include <algorithm>

#include "app/core/board.h"
#include "app/isdn/l3/network/offered_call.h"
#include "app/isdn/l3/state_table.h"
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

// Indexed by B channel and kept outside the call's control block, so a process can go on releasing
// its terminal after the call itself has ended.
std::array<std::array<Process, kMostTerminals>, core::kMaxChannels> SubProcess;

// Their mailboxes hold the B-channel id in place of the line, and a message from its type on, or none.
COM_QUEUE L3TOSUBQ;
COM_QUEUE SUBTOL3Q;

// Limits the row to the terminals a line may have, or to the array's width if that is smaller. The
// call is const, yet its records can be changed, since they are not part of it. call.bch must be
// below core::kMaxChannels.
std::span<Process> records_of(const Call& call) {
    return std::span{SubProcess[call.bch]}.first(std::min<size_t>(core::MAX_NUM_OF_TE_PER_LINE, kMostTerminals));
}

// Returns the first match, so a search for kNoTei yields the first free record, which is how
// L3_GetAvailableSubProcess finds one.
Process* record_with(const Call& call, uint8_t tei) {
    for (Process& process : records_of(call)) {
        if (process.tei == tei) return &process;
    }
    return nullptr;
}

// kNoTei is turned away before the search, because it would match a free record and pass that off
// as a process.
Process* L3_GetSubProcess(const Call& call, uint8_t tei) { return tei == kNoTei ? nullptr : record_with(call, tei); }
Process* L3_GetAvailableSubProcess(const Call& call) { return record_with(call, kNoTei); }

void L3_DestroyProcess(const Call& call, Process& process) {
    // The timers are found by TEI, so they must stop before the record is cleared; afterwards
    // process.tei is kNoTei.
    stop_all_timers(call, process.tei);
    process = {};
}

// Serves both queues: id is a raw Request or Indication, and the queue tells which. Without a
// message nothing is written, the size is 0, and message_in reads the type back as 0.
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

    // The old timer stops before the new one starts, because stop_timers stops all that run for
    // this TEI and would take the new one too. Entering the state already held is therefore a way
    // to restart its timer.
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

// The process lives on in N19 until the terminal answers, its link goes or T308 has expired twice;
// only then is the record freed.
void release(Terminal terminal) {
    terminal.send(RELEASE, L3_MakeInfoCause(Cause::kNormalClearing));
    terminal.enter(N19, T308);
}

// The indication goes first because it carries the TEI, which destroying the process wipes. Call
// this as the last step of a handler: the Terminal then refers to a free record.
void end(Terminal terminal) {
    L3_SendIndToGlobalProcess(terminal, Indication::kEnded);
    L3_DestroyProcess(terminal.call, terminal.process);
}

// Posts two indications, kLeaving and then kEnded, for a terminal that goes without passing
// through N19.
void leave_and_end(Terminal terminal) {
    L3_SendIndToGlobalProcess(terminal, Indication::kLeaving);
    end(terminal);
}

// Reports kLeaving at once but not kEnded, which follows when N19 is over.
void L3_N9IT310AndDiscMsgCommon(Terminal terminal) {
    L3_SendIndToGlobalProcess(terminal, Indication::kLeaving);
    release(terminal);
}

using ProcessHandler = void(Terminal, const Message&);

// The rows of the processes' tables.
constexpr std::array<CallState, 6> kProcessRows{N0, N7, N8, N9, N19, N25};
constexpr auto L3_IndividualProcStateConvTbl = state_conversion(kProcessRows);

// The state needs no range check: a record starts in N0, and the handlers enter only the other
// five states of kProcessRows.
[[nodiscard]] constexpr uint8_t process_row(const Process& process) {
    return L3_IndividualProcStateConvTbl[raw(process.state)];
}

// The global process's requests.

void L3_N0IAlertingReq002(Terminal terminal, const Message&) { terminal.enter(N7); }
// N7 and N8 are entered without a timer, so in them a process waits for as long as neither the
// global process nor the terminal acts.
void L3_N0IConnectReq003(Terminal terminal, const Message&) { terminal.enter(N8); }
void L3_N0ICallProcReq004(Terminal terminal, const Message&) { terminal.enter(N9, T310); }
void L3_N0ISetupAckReq005(Terminal terminal, const Message&) { terminal.enter(N25, T304); }
// Frees the record without a message to the terminal or an indication to the global process, which
// asked for this itself.
void L3_NxxIEndProcess006(Terminal terminal, const Message&) { L3_DestroyProcess(terminal.call, terminal.process); }

// Entering N19 stops the timer of the state left: T310 in N9, T304 in N25.
void L3_N0IReleaseReq007(Terminal terminal, const Message&) { release(terminal); }
void L3_N7_8IReleaseReq008(Terminal terminal, const Message&) { release(terminal); }
void L3_N9IReleaseReq009(Terminal terminal, const Message&) { release(terminal); }
void L3_N25IReleaseReq010(Terminal terminal, const Message&) { release(terminal); }

void L3_N7_8IInfoReq012(Terminal terminal, const Message& m) { terminal.send(INFORMATION, m.ies); }
void L3_N25IInfoReq013(Terminal terminal, const Message& m) {
    // The state is N25 already; entering it again gives T304 a fresh run after each INFORMATION
    // sent.
    terminal.send(INFORMATION, m.ies);
    terminal.enter(N25, T304);
}

// The terminal's link or TEI is gone: nothing more can reach it. Its link coming up changes nothing.
void L3_N7_25IDlReleaseInd017(Terminal terminal, const Message&) { leave_and_end(terminal); }

// Takes requests that do not fit the state, such as a second kRelease in N19, and leaves the
// process as it is.
void L3_IndReqError(Terminal, const Message&) {}

// The position here is the column, not the enum's value: kDataLinkEvent is 8 but stands in column
// 7, as no request has the value 7. That is why run_request searches with column_of.
constexpr std::array kRequests{
    Request::kAlerting, Request::kConnect, Request::kCallProceeding, Request::kSetupAck,
    Request::kEnd,      Request::kRelease, Request::kInformation,    Request::kDataLinkEvent,
};

// clang-format off
constexpr Cell<Request, ProcessHandler> kRequestCells[] = {
    // state                     request                       handler
    {{N0},                       Request::kAlerting,           L3_N0IAlertingReq002},
    {{N0},                       Request::kConnect,            L3_N0IConnectReq003},
    {{N0},                       Request::kCallProceeding,     L3_N0ICallProcReq004},
    {{N0},                       Request::kSetupAck,           L3_N0ISetupAckReq005},
    {kEveryState,                Request::kEnd,                L3_NxxIEndProcess006},
    {{N0},                       Request::kRelease,            L3_N0IReleaseReq007},
    {{N7, N8},                   Request::kRelease,            L3_N7_8IReleaseReq008},
    {{N9},                       Request::kRelease,            L3_N9IReleaseReq009},
    {{N25},                      Request::kRelease,            L3_N25IReleaseReq010},
    {{N7, N8},                   Request::kInformation,        L3_N7_8IInfoReq012},
    {{N25},                      Request::kInformation,        L3_N25IInfoReq013},
    {States::all_but({N0}),      Request::kDataLinkEvent,      L3_N7_25IDlReleaseInd017},
};
// clang-format on

constexpr auto Layer3IndivProcReqFuncTable = func_table(kRequestCells, L3_IndReqError);
// For example, kRelease in N25 is row 5, column 5. The ninth line fills that cell, so its byte is
// 9 and the handler is L3_N25IReleaseReq010.
constexpr auto Layer3IndivProcReqJumpTable = jump_table(kRequestCells, kProcessRows, kRequests);

// Called for queued requests and directly for a lost data link. A value that kRequests lacks gives
// no column and so ends in L3_IndReqError.
void run_request(Terminal terminal, uint8_t request, const Message& message) {
    const auto column = column_of(kRequests, static_cast<Request>(request));
    handler_of(Layer3IndivProcReqFuncTable, Layer3IndivProcReqJumpTable, process_row(terminal.process), column)(
        terminal, message);
}

// The terminal's messages. Entering a state stops the timer of the one left.

void alerts(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kAlerting, m);
    terminal.enter(N7);
}
void L3_N9IAlertingMsg001(Terminal terminal, const Message& m) { alerts(terminal, m); }
void L3_N25IAlertingMsg002(Terminal terminal, const Message& m) { alerts(terminal, m); }

// Accepted only in N25, where it trades T304 for T310. In N9 a CALL PROCEEDING finds no cell, so a
// repeated one cannot restart T310.
void L3_N25ICallProceedingMsg003(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kCallProceeding, m);
    terminal.enter(N9, T310);
}

// N7 has no timer to stop, unlike the states that use progresses.
void L3_N7IProgressMsg005(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kProgress, m);
}

// Only the state's own timer runs, T310 in N9 or T304 in N25: it stops, and the state stays.
void progresses(Terminal terminal, const Message& m) {
    // With the timer stopped and the state unchanged, nothing limits the wait in N9 any longer; in
    // N25 the next INFORMATION sent starts T304 again.
    terminal.stop_timers();
    L3_SendMsgToGlobalProcess(terminal, Indication::kProgress, m);
}
void L3_N9IProgressMsg006(Terminal terminal, const Message& m) { progresses(terminal, m); }
void L3_N25IProgressMsg007(Terminal terminal, const Message& m) { progresses(terminal, m); }

// N8 holds the terminal until the global process sends kEnd or kRelease, or the terminal clears.
// Further ALERTING, PROGRESS or CONNECT messages find no cell there.
void connects(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kConnect, m);
    terminal.enter(N8);
}
void L3_N7IConnectMsg009(Terminal terminal, const Message& m) { connects(terminal, m); }
void L3_N9IConnectMsg010(Terminal terminal, const Message& m) { connects(terminal, m); }
void L3_N25IConnectMsg011(Terminal terminal, const Message& m) { connects(terminal, m); }

// Passes the DISCONNECT on with the indication, so its information elements reach the global
// process; in N9 and N25 kLeaving goes without them.
void L3_N7_8IDisconnectMsg013(Terminal terminal, const Message& m) {
    L3_SendMsgToGlobalProcess(terminal, Indication::kLeaving, m);
    release(terminal);
}
void L3_N9IDisconnectMsg014(Terminal terminal, const Message&) { L3_N9IT310AndDiscMsgCommon(terminal); }
void L3_N25IDisconnectMsg016(Terminal terminal, const Message&) { L3_N9IT310AndDiscMsgCommon(terminal); }

void releases(Terminal terminal) {
    // RELEASE COMPLETE must go out first, since leave_and_end clears the TEI it is addressed to.
    terminal.send(RELEASE_COMPLETE);
    leave_and_end(terminal);
}
void L3_N7_8IReleaseMsg018(Terminal terminal, const Message&) { releases(terminal); }
void L3_N9IReleaseMsg019(Terminal terminal, const Message&) { releases(terminal); }
void L3_N25IReleaseMsg021(Terminal terminal, const Message&) { releases(terminal); }
// A RELEASE that crosses ours counts as the answer to it: the process ends and no RELEASE COMPLETE
// is sent.
void L3_N19IReleaseMsg020(Terminal terminal, const Message&) { end(terminal); }
void L3_N19IReleaseCompleteMsg025(Terminal terminal, const Message&) { end(terminal); }

void L3_N7_8IReleaseCompleteMsg023(Terminal terminal, const Message&) { leave_and_end(terminal); }
void L3_N9IReleaseCompleteMsg024(Terminal terminal, const Message&) { leave_and_end(terminal); }
void L3_N25IReleaseCompleteMsg026(Terminal terminal, const Message&) { leave_and_end(terminal); }

// Anything else is dropped: before the terminal has been chosen its INFORMATION and STATUS are not reported.
void L3_IndL2MsgReserved(Terminal, const Message&) {}

// INFORMATION and STATUS have columns but no line in kMessageCells, so their bytes are 0 in every
// row and they reach L3_IndL2MsgReserved, like a type without a column.
constexpr std::array L3_L2ToIndMsgConvTbl{
    ALERTING, CALL_PROCEEDING, PROGRESS, CONNECT, DISCONNECT, RELEASE, RELEASE_COMPLETE, INFORMATION, STATUS,
};

// clang-format off
constexpr Cell<MessageType, ProcessHandler> kMessageCells[] = {
    // state                     message                       handler
    {{N7},                       PROGRESS,                     L3_N7IProgressMsg005},
    {{N9},                       PROGRESS,                     L3_N9IProgressMsg006},
    {{N25},                      PROGRESS,                     L3_N25IProgressMsg007},
    {{N9},                       ALERTING,                     L3_N9IAlertingMsg001},
    {{N25},                      ALERTING,                     L3_N25IAlertingMsg002},
    {{N25},                      CALL_PROCEEDING,              L3_N25ICallProceedingMsg003},
    {{N7},                       CONNECT,                      L3_N7IConnectMsg009},
    {{N9},                       CONNECT,                      L3_N9IConnectMsg010},
    {{N25},                      CONNECT,                      L3_N25IConnectMsg011},
    {{N7, N8},                   DISCONNECT,                   L3_N7_8IDisconnectMsg013},
    {{N9},                       DISCONNECT,                   L3_N9IDisconnectMsg014},
    {{N25},                      DISCONNECT,                   L3_N25IDisconnectMsg016},
    {{N7, N8},                   RELEASE,                      L3_N7_8IReleaseMsg018},
    {{N9},                       RELEASE,                      L3_N9IReleaseMsg019},
    {{N25},                      RELEASE,                      L3_N25IReleaseMsg021},
    {{N19},                      RELEASE,                      L3_N19IReleaseMsg020},
    {{N19},                      RELEASE_COMPLETE,             L3_N19IReleaseCompleteMsg025},
    {{N7, N8},                   RELEASE_COMPLETE,             L3_N7_8IReleaseCompleteMsg023},
    {{N9},                       RELEASE_COMPLETE,             L3_N9IReleaseCompleteMsg024},
    {{N25},                      RELEASE_COMPLETE,             L3_N25IReleaseCompleteMsg026},
};
// clang-format on

constexpr auto Layer2IndivProcMessageFuncTable = func_table(kMessageCells, L3_IndL2MsgReserved);
// For example, RELEASE in N9 is row 3, column 5. The fourteenth line fills it, so the byte is 14
// and L3_N9IReleaseMsg019 runs. The whole row of N0 is 0.
constexpr auto Layer2IndivProcMessageJumpTable = jump_table(kMessageCells, kProcessRows, L3_L2ToIndMsgConvTbl);

// The terminal's timers.

void L3_IndT304ToutProc(Terminal terminal, Run) {
    L3_SendIndToGlobalProcess(terminal, Indication::kEnded);
    release(terminal);
}

// The first expiry repeats RELEASE and the second gives up, so a silent terminal gets it twice.
// T308 is started directly, because enter would mark it as a first run again and the repeats would
// not end.
void L3_IndT308ToutProc(Terminal terminal, Run run) {
    if (run == Run::kSecond) return end(terminal);
    terminal.send(RELEASE, L3_MakeInfoCause(Cause::kNormalClearing));
    start_timer(terminal.call, T308, Run::kSecond, terminal.process.tei);
}

void L3_IndT310ToutProc(Terminal terminal, Run) { L3_N9IT310AndDiscMsgCommon(terminal); }

// An expiry that no longer fits the state.
void L3_IndTimeoutOutOfState(Terminal, Run) {}

// clang-format off
constexpr Cell<TimerId, void(Terminal, Run)> kTimeouts[] = {
    // state                     timer     handler
    {{N25},                      T304,     L3_IndT304ToutProc},
    {{N19},                      T308,     L3_IndT308ToutProc},
    {{N9},                       T310,     L3_IndT310ToutProc},
};
// clang-format on

constexpr std::array kTimers{T304, T308, T310};
constexpr auto kTimeoutFuncTable = func_table(kTimeouts, L3_IndTimeoutOutOfState);
constexpr auto kTimeoutJumpTable = jump_table(kTimeouts, kProcessRows, kTimers);

// A terminal's second message must not overtake the request that gives its process a state: it would find no cell.
Process* started_process(const Call& call, uint8_t tei) {
    const Process* const process = L3_GetSubProcess(call, tei);
    // Requests are served oldest first, whichever terminal they are for, until this process has
    // left N0, has been destroyed or the queue is empty. The pointer stays valid as records never
    // move, but the record may be freed meanwhile, hence the TEI test here and the new lookup
    // below.
    while (process != nullptr && process->tei == tei && process->state == N0 && serve_request()) {
    }
    return L3_GetSubProcess(call, tei);
}

}  // namespace

// Clears records and queues together, so that no waiting mailbox outlives the process it names.
void L3_InitSubProcesses() {
    SubProcess = {};
    COM_InitQ(L3TOSUBQ);
    COM_InitQ(SUBTOL3Q);
}

void L3_CreateProcess(const Call& call, uint8_t tei) {
    if (L3_TEIHasIndividualProcess(call, tei)) return;
    // Claims the record in N0 with no timer; a request must follow to give it a state. For kNoTei
    // the record written simply stays free.
    if (Process* const unused = L3_GetAvailableSubProcess(call)) *unused = {N0, tei};
}

bool L3_TEIHasIndividualProcess(const Call& call, uint8_t tei) { return L3_GetSubProcess(call, tei) != nullptr; }

// A process counts in any state, even in N19 while its release is still unanswered, until its
// record is freed.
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

// kNoTei excludes nobody, since the loop skips free records anyway.
void L3_ReleaseAllSubProcess(const Call& call) { L3_ReleaseAllSubProcessExceptPSCES(call, kNoTei); }

// Only queues the requests. A process still in N0 gets its kRelease behind the request already
// waiting, so it first takes its state and is then released from there.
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
    handler_of(Layer2IndivProcMessageFuncTable, Layer2IndivProcMessageJumpTable, process_row(*process), column)(
        Terminal{call, *process}, message);
}

void L3_NT_IndProcTimeOutProcess(Call& call, uint8_t tei, TimerId id, Run run) {
    // No need to serve requests first, as for a message: a process in N0 has no timer running.
    if (Process* const process = L3_GetSubProcess(call, tei)) {
        const auto column = column_of(kTimers, id);
        handler_of(kTimeoutFuncTable, kTimeoutJumpTable, process_row(*process), column)(Terminal{call, *process}, run);
    }
}

void L3_NT_SubProcDataLinkLost(Call& call, uint8_t tei) {
    // In N0 the event has no cell and would be lost, so the waiting request is served first.
    // Requests still queued for this TEI afterwards find no process and are dropped.
    if (Process* const process = started_process(call, tei)) {
        run_request(Terminal{call, *process}, raw(Request::kDataLinkEvent), Message{.tei = tei});
    }
}

bool serve_request() {
    ISDN_MAILBOX mailbox;
    if (!COM_DeleteQ(L3TOSUBQ, mailbox)) return false;

    Call& call = L3_GetControlBoxWithId(mailbox.line);
    // The process may have ended since the request was posted. The entry is used up all the same
    // and true is returned, so a caller that loops goes on to the next one.
    if (Process* const process = L3_GetSubProcess(call, mailbox.tei)) {
        run_request(Terminal{call, *process}, raw(mailbox.id), message_in(mailbox));
    }
    return true;
}

// Delivers the indication without looking for the process, which after kEnded is usually gone
// already; the TEI travels in the message.
bool serve_indication() {
    ISDN_MAILBOX mailbox;
    if (!COM_DeleteQ(SUBTOL3Q, mailbox)) return false;
    L3_NT_SubProcessIndProcess(L3_GetControlBoxWithId(mailbox.line), static_cast<Indication>(mailbox.id),
                               message_in(mailbox));
    return true;
}

}  // namespace gw::isdn::l3
