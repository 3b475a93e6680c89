#include "app/isdn/l3/calls.h"

#include "app/callctl/voice/periodic.h"
#include "app/core/board.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l3/network/terminal_processes.h"

namespace gw::isdn::l3 {
namespace {

constexpr uint8_t kLineInUseLed = 2;

constinit std::array<Call, core::kMaxChannels> l3cb{{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}};

}  // namespace

void init_calls() {
    for (Call& call : std::span{l3cb}.first(core::MAX_BCH_NUM)) {
        L3_ClearStateNCr(call);
        call.tei = kNoTei;
        call.broadcast_call_reference = 0;
        call.setup_was_broadcast = false;
    }
}

Call& L3_GetControlBoxWithId(uint8_t bch) { return l3cb[bch]; }

std::span<Call, 2> calls_of_line(uint8_t line) {
    return std::span{l3cb}.subspan(L3_GetMyGlobalChannelId(line)).first<2>();
}

uint8_t L3_GetMyGlobalChannelId(uint8_t line) { return 2 * line; }

uint8_t L3_GetIDFromBchAndLineNum(uint8_t line, Channel channel) {
    return L3_GetMyGlobalChannelId(line) + (channel == Channel::kB2 ? 1 : 0);
}

bool L3_CheckLineInUse(uint8_t line) {
    const auto calls = calls_of_line(line);
    return !calls[0].idle() || !calls[1].idle();
}

Channel L3_FindAvailableChannel(uint8_t line) {
    for (const Call& call : calls_of_line(line)) {
        if (call.idle()) return call.channel();
    }
    return Channel::kNone;
}

Call L3_GetTmpControlBox(const Received& message) {
    return {.bch = L3_GetMyGlobalChannelId(message.line),
            .flow = message.flag ? Flow::kOutgoing : Flow::kIncoming,
            .call_reference = message.call_reference,
            .tei = message.tei};
}

void L3_GetCrValue(Call& call) {
    call.call_reference = 5 * call.bch + 4;
    call.flow = Flow::kOutgoing;
}

void begin_call(Call& call, CallState state) {
    if (!L3_CheckLineInUse(call.line())) COM_TurnOnLineLED(call.line(), kLineInUseLed);
    call.state = state;
}

void L3_ClearStateNCr(Call& call) {
    forget_call(call);
    call.flow = Flow::kIdle;
    call.next_korb_message.reset();
    call.RelCompRcvd = false;
    L3_ReleaseAllSubProcess(call);

    if (!L3_CheckLineInUse(call.line())) COM_TurnOffLineLED(call.line(), kLineInUseLed);
    callctl::Gateway_Destroy_Channel(call.bch);
}

void forget_call(Call& call) {
    stop_all_timers(call);
    call.state = CallState::kNull;
    call.call_reference = 0;
}

void start_timer(const Call& call, TimerId id, Run run, uint8_t tei) {
    stop_timer(call, id, tei);
    COM_AssignTimer(L3_TmrBlk, call.bch, tei, id, raw(run));
}

void stop_timer(const Call& call, TimerId id, uint8_t tei) { COM_DeleteTimer(L3_TmrBlk, call.bch, tei, id); }

void stop_all_timers(const Call& call, uint8_t tei) { COM_DeleteAllTimer(L3_TmrBlk, call.bch, tei); }

bool timer_is_running(const Call& call, TimerId id) { return COM_IsTimerRunning(L3_TmrBlk, call.bch, kNoTei, id); }

void apply(Call& call, const Transition& transition) {
    if (transition.stop) stop_timer(call, *transition.stop);
    if (transition.start) start_timer(call, *transition.start);
    if (transition.next) {
        stop_timer(call, TimerId::T_KORB);
        call.state = *transition.next;
    }
}

}  // namespace gw::isdn::l3
