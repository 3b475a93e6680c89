// A change of state is told to the driver before the command that goes with it is given to the chip: the far end may
// answer at once, and the state that the driver then enters must not be overwritten.
#include "app/isdn/l1l2/layer1.h"

#include <cstdio>

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/ethernet_driver.h"
#include "app/isdn/l1l2/b_channel.h"
#include "app/isdn/l1l2/lapd/transmit.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/mailbox.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l1l2/timers.h"
#include "app/isdn/l1l2/trace.h"
#include "app/isdn/l1l2/transceiver.h"
#include "common/abi/peb3086.h"

namespace gw::isdn {
namespace {

namespace peb = abi::peb;
using abi::L1Primitive;
using enum abi::LineState;

constexpr uint32_t kPassMs = 5;
constexpr uint8_t kPassesPerBChannelPoll = 5;

// Values of TR_CONF0.
constexpr uint8_t kBusModeOn = 0x01;
constexpr uint8_t kBusModeOff = 0x41;

std::array<std::atomic<abi::LineState>, core::kMaxLines> T_L1_LINE_state;
std::array<bool, core::kMaxLines> T3_timer_running;
std::array<bool, core::kMaxLines> T_L1_bus_mode;
uint8_t passes;

template <typename... States>
bool in_state(uint8_t line, States... states) {
    return ((layer1_state(line) == states) || ...);
}

const char* L1_StateGet(uint8_t line) { return abi::line_state_name(layer1_state(line)); }

void L1_InitRsrc(uint8_t line) {
    T_L1_LINE_state[line] = COM_IS_T_Interface(line) ? F2 : G1;
    T3_timer_running[line] = false;
    T_L1_bus_mode[line] = false;
}

void note_state(uint8_t line, abi::LineState state) {
    L1_Printf("[task_state:%s->%s]\n\r", L1_StateGet(line), abi::line_state_name(state));
    T_L1_LINE_state[line] = state;
}

void L1_StateTrProc(uint8_t line, abi::LineState state) {
    note_state(line, state);
    PEB_task_write(line, abi::PEB_WR_LINE_STATE, raw(state));
}

void trace_primitive(uint8_t line, L1Primitive primitive) {
    switch (primitive) {
        case L1Primitive::PH_AI: L1_Printf("[#%d],[PH-AI][L1]", line); break;
        case L1Primitive::PH_DI: L1_Printf("[#%d],[PH-DI]", line); break;
        case L1Primitive::MPH_DI: L1_Printf("[#%d],[MPH-DI]", line); break;
        case L1Primitive::MPH_AI: L1_Printf("[#%d],[MPH-AI]", line); break;
        case L1Primitive::MPH_EI: L1_Printf("[#%d],[MPH-EI]", line); break;
        case L1Primitive::MPH_EI1: L1_Printf("[#%d],[MPH-EI1]", line); break;
        case L1Primitive::MPH_II_C: L1_Printf("[#%d],[MPH-II(c)]", line); break;
        case L1Primitive::MPH_II_D: L1_Printf("[#%d],[MPH-II(d)]", line); break;
    }
}

void L1_SendPrimitiveToL2(uint8_t line, L1Primitive primitive) {
    trace_primitive(line, primitive);
    if (primitive == L1Primitive::MPH_EI1) discard_saved_frame(line);
    if (primitive <= L1Primitive::MPH_DI) (void)BRI_FixLenEnqueue(L1TOL2Q[line], {line, raw(primitive)});
}

void L1_StopTimer(uint8_t line, TimerId id) { COM_DeleteTimer(L1_TmrBlk, line, kNoTei, id); }

void L1_StartTimer(uint8_t line, TimerId id) {
    L1_StopTimer(line, id);
    const bool started = COM_AssignTimer(L1_TmrBlk, line, kNoTei, id, 0);
    if (id == TimerId::T3) T3_timer_running[line] = started;
}

void reset_d_channel(uint8_t line) { PEB_task_write(line, peb::CMDRD, peb::kResetController); }

// The line goes down, so the frame that waits for its activation goes too.
void abandon_d_channel(uint8_t line) {
    discard_saved_frame(line);
    reset_d_channel(line);
}

// ---- Requests from layer 2

void activate_network_side(uint8_t line) {
    reset_d_channel(line);
    if (!in_state(line, G1, G4)) {
        L1_Printf("[#%d],[NT],[AR deny],[state %s]\r\n", line, L1_StateGet(line));
        return;
    }
    L1_Printf("[#%d],[E PH-AR tx INFO 2]", line);
    L1_StartTimer(line, TimerId::T1);
    L1_StateTrProc(line, G2);
    PEB_task_write(line, peb::CIX0, peb::kCixActivate);
}

void activate_user_side(uint8_t line) {
    reset_d_channel(line);
    if (!in_state(line, F3)) {
        L1_Printf("[#%d],[AR deny],[state:%s]\r\n", line, L1_StateGet(line));
        return;
    }
    if (T3_timer_running[line]) {
        L1_Printf("[#%d],[E PH-AR T3 Running]", line);
        return;
    }
    L1_Printf("[#%d],[E PH-AR tx INFO 1]", line);
    L1_StartTimer(line, TimerId::T3);
    L1_StateTrProc(line, F4);
    PEB_task_write(line, peb::CIX0, peb::kCixActivate);
}

void begin_deactivation(uint8_t line) {
    L1_SendPrimitiveToL2(line, L1Primitive::PH_DI);
    L1_StartTimer(line, TimerId::T2);
    L1_StateTrProc(line, G4);
}

void deactivate(uint8_t line) {
    if (COM_IS_T_Interface(line)) {
        L1_Printf("[#%d],[DR deny],[state %s],[TE] not required to PH-DR]\r\n", line, L1_StateGet(line));
        return;
    }
    if (!in_state(line, G2, G3)) return;
    abandon_d_channel(line);
    L1_Printf("[#%d],[E PH-DR tx INFO 0],[state %s]\r\n", line, L1_StateGet(line));
    begin_deactivation(line);
    PEB_task_write(line, peb::CIX0, peb::kCixDeactivate);
}

void set_bus_mode(uint8_t line, bool on) {
    if (COM_IS_T_Interface(line)) {
        L1_Printf("Illegal Bus mode on T-Interface\r\n");
        return;
    }
    if (T_L1_bus_mode[line] == on) return;
    T_L1_bus_mode[line] = on;
    PEB_task_write(line, peb::TR_CONF0, on ? kBusModeOn : kBusModeOff);
    COM_TurnOffLineLED(line, 3);
    COM_TurnOnLineLED(line, 2);
}

void L1_ProcessL2Primitive(uint8_t line) {
    const auto primitive = BRI_Get4ByteFromHDLCQueue(L2TOL1Q[line]);
    if (!primitive) return;
    L1_Printf("\r\nL2->L1:");
    switch (static_cast<L1Request>((*primitive)[1])) {
        case L1Request::PH_AR: COM_IS_T_Interface(line) ? activate_user_side(line) : activate_network_side(line); break;
        case L1Request::PH_DR:
        case L1Request::MPH_DR: deactivate(line); break;
        case L1Request::L1_BUS_MODE_CLEAR: set_bus_mode(line, false); break;
        case L1Request::L1_BUS_MODE_SET: set_bus_mode(line, true); break;
    }
}

// ---- What the driver reports

void mirror_state(uint8_t line) {
    const auto state = read_report(line, abi::PEB_RD_LINE_STATE);
    if (state && *state != raw(layer1_state(line))) note_state(line, static_cast<abi::LineState>(*state));
}

void serve_timer_requests(uint8_t line) {
    if (read_report(line, abi::PEB_RD_T_DR_START) == abi::kTimerStart) L1_StartTimer(line, TimerId::T_DR);

    if (const auto request = read_report(line, abi::PEB_RD_T1_START)) {
        *request == abi::kTimerStart ? L1_StartTimer(line, TimerId::T1) : L1_StopTimer(line, TimerId::T1);
    }
}

// ---- Time-outs

void t1_expired(uint8_t line) {
    if (!in_state(line, G2)) {
        L1_Printf("[task_state:%s]\n\r", L1_StateGet(line));
        return;
    }
    COM_TurnOnLineLED(line, 3);
    begin_deactivation(line);
}

void t2_expired(uint8_t line) {
    if (!in_state(line, G4)) return;
    abandon_d_channel(line);
    L1_StateTrProc(line, G1);
    PEB_task_write(line, peb::CIX0, peb::kCixDeactivated);
}

void t3_expired(uint8_t line) {
    T3_timer_running[line] = false;
    if (!in_state(line, F4, F5, F6, F8)) return;
    COM_TurnOnLineLED(line, 3);
    abandon_d_channel(line);
    L1_SendPrimitiveToL2(line, L1Primitive::MPH_DI);
    L1_SendPrimitiveToL2(line, L1Primitive::PH_DI);
    L1_StateTrProc(line, F3);
    PEB_task_write(line, peb::CIX0, peb::kCixDeactivate);
    L1_Printf("[task_state:%s]\n\r", L1_StateGet(line));
}

void L1_ToutManage() {
    while (const auto timer = take_expired_timer(L1_TmrBlk)) {
        const uint8_t line = timer->channel;
        mirror_state(line);  // the copy of another line than the one being served is a pass old
        const int id = raw(timer->id);
        switch (timer->id) {
            case TimerId::T1:
                t1_expired(line);
                L1_Printf("[#%d#%d],[E T1 out]", line, id);
                break;
            case TimerId::T2:
                t2_expired(line);
                L1_Printf("[#%d#%d],[E T2 out]", line, id);
                break;
            case TimerId::T3:
                t3_expired(line);
                L1_Printf("[#%d#%d],[E T3 out]", line, id);
                break;
            default: PEB_task_write(line, abi::PEB_WR_T_DR_TIMEOUT, 0); break;
        }
    }
}

}  // namespace

abi::LineState layer1_state(uint8_t line) { return T_L1_LINE_state[line]; }

void start_layer1() {
    passes = 0;
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) L1_InitRsrc(line);
    L1_DriverStart();
    L1_EnableAllISACInterrupts();
}

void layer1_pass() {
    if (core::g_bDownloading) return;
    for (uint8_t line = 0; line < core::MAX_LINE_NUM; ++line) {
        mirror_state(line);
        L1_ProcessL2Primitive(line);
        serve_timer_requests(line);
        L1_ToutManage();
    }
    if (++passes % kPassesPerBChannelPoll == 0) ISDB_L2RxBCHDataService();
}

void _layer_1() {
    core::setthreadname("_layer_1");
    start_layer1();
    std::printf("_layer1 start !\r\n");
    for (;;) {
        layer1_pass();
        core::msleep(kPassMs);
    }
}

}  // namespace gw::isdn
