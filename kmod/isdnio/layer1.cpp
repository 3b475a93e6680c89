#include "kmod/isdnio/layer1.h"

#include <span>
#include <utility>

#include "common/abi/peb3086.h"
#include "kmod/isdnio/clock_source.h"
#include "kmod/isdnio/hdlc.h"
#include "kmod/isdnio/registers.h"
#include "kmod/isdnio/ring.h"

namespace gw::isdnio {
namespace {

namespace peb = abi::peb;
using abi::L1Primitive;
using enum abi::LineState;

// The indications in CIR0. The two sides give some codes different meanings.
enum class Indication : uint8_t {
    kDeactivation = 0x00,
    kNoSignal = 0x10,
    kSlip = 0x30,
    kResynchronising = 0x40,
    kDeactivationFromF6 = 0x50,
    kPowerUp = 0x70,
    kActivationRequest = 0x80,
    kLoopRequest = 0xA0,
    kActive = 0xC0,
    kActiveLowPriority = 0xD0,
    kPowerDown = 0xF0,
};

uint8_t DEV_G_LineIntMode;
std::array<abi::LineState, kMaxLines> DEV_T_L1_LINE_state;
std::array<bool, kMaxLines> DEV_T_L1_RSY;  // a first loss of framing has been seen
std::array<uint8_t, kMaxLines> Dev_T_DR_Start;
std::array<uint8_t, kMaxLines> Dev_T1_Start;
std::array<Ring<L1Primitive, 64>, kMaxLines> DEV_L1TOL2Q;

bool DEV_COM_IS_T_Interface(uint8_t line) { return (DEV_G_LineIntMode >> line & 1) != 0; }

const char* DEV_L1_StateGet(uint8_t line) { return abi::line_state_name(line_state(line)); }

void DEV_L1_InitRsrc(uint8_t line) { DEV_T_L1_LINE_state[line] = DEV_COM_IS_T_Interface(line) ? F2 : G1; }

void DEV_L1_StateTrProc(uint8_t line, abi::LineState state) {
    gwk_printk("[DEV_state:%s->%s]\n\r", DEV_L1_StateGet(line), abi::line_state_name(state));
    DEV_T_L1_LINE_state[line] = state;
}

void DEV_L1_SendPrimitiveToL2(uint8_t line, L1Primitive primitive) {
    DEV_L1TOL2Q[line].next() = primitive;
    DEV_L1TOL2Q[line].publish();
}

template <typename... States>
bool in_state(uint8_t line, States... states) {
    return ((line_state(line) == states) || ...);
}

Indication read_indication(uint8_t line) { return static_cast<Indication>(PEB_read(line, peb::CIR0) & peb::kCirCode); }

void reset_d_channel(uint8_t line) { command_controller(line, Channel::kD, peb::kResetController); }

// ---- The user side

void deactivate(uint8_t line) {
    reset_d_channel(line);
    DEV_L1_SendPrimitiveToL2(line, L1Primitive::MPH_DI);
    DEV_L1_SendPrimitiveToL2(line, L1Primitive::PH_DI);
    DEV_L1_StateTrProc(line, F3);
}

// An active line is given T_DR to come back.
void te_info0(uint8_t line) {
    if (in_state(line, F2, F3, F6)) PEB_write(line, peb::CIX0, peb::kCixDeactivate);
    if (in_state(line, F6)) deactivate(line);
    if (in_state(line, F7, F8)) Dev_T_DR_Start[line] = abi::kTimerStart;
}

void te_resynchronising(uint8_t line) {
    if (in_state(line, F4)) DEV_L1_StateTrProc(line, F5);
    if (!in_state(line, F6, F7) || !std::exchange(DEV_T_L1_RSY[line], true)) return;

    reset_d_channel(line);
    DEV_L1_StateTrProc(line, F8);
    DEV_T_L1_RSY[line] = false;
}

void te_power_change(uint8_t line) {
    if (in_state(line, F2)) DEV_L1_StateTrProc(line, F3);
    if (in_state(line, F6, F7, F8)) deactivate(line);
}

void te_info2(uint8_t line) {
    if (in_state(line, F1)) return;
    if (in_state(line, F7)) reset_d_channel(line);
    DEV_L1_StateTrProc(line, F6);
}

void te_info4(uint8_t line) {
    reset_d_channel(line);
    PEB_write(line, peb::CIX0, peb::kCixActivate);
    if (in_state(line, F1, F7)) return;

    if (in_state(line, F5)) reset_d_channel(line);
    DEV_L1_SendPrimitiveToL2(line, L1Primitive::PH_AI);
    DEV_L1_StateTrProc(line, F7);
}

// ---- The network side

void nt_lost_framing(uint8_t line) {
    if (!in_state(line, G3)) return;
    DEV_L1_SendPrimitiveToL2(line, L1Primitive::MPH_DI);
    DEV_L1_StateTrProc(line, G2);
}

void nt_no_signal(uint8_t line) {
    nt_lost_framing(line);
    if (in_state(line, G4)) DEV_L1_StateTrProc(line, G1);
}

void nt_info1(uint8_t line) {
    if (!in_state(line, G1)) return;
    Dev_T1_Start[line] = abi::kTimerStart;
    DEV_L1_StateTrProc(line, G2);
}

void nt_info3(uint8_t line) {
    gwk_printk("[DEV_state:%s]\n\r", DEV_L1_StateGet(line));
    if (!in_state(line, G2)) return;
    DEV_L1_SendPrimitiveToL2(line, L1Primitive::PH_AI);
    Dev_T1_Start[line] = abi::kTimerStop;
    DEV_L1_StateTrProc(line, G3);
}

// ---- Dispatch

void ignore(uint8_t /*line*/) {}

struct Cause {
    Indication code;
    const char* name;
    void (*handle)(uint8_t line);
};

constexpr Cause kTeCauses[] = {
    {Indication::kDeactivation, "INFO 0(DRI)", te_info0},
    {Indication::kSlip, "SLIP", ignore},
    {Indication::kResynchronising, "RSY", te_resynchronising},
    {Indication::kDeactivationFromF6, "INFO 0(DR6)", te_info0},
    {Indication::kPowerUp, "PU", te_power_change},
    {Indication::kActivationRequest, "INFO 2(AR)", te_info2},
    {Indication::kLoopRequest, "ARL", ignore},
    {Indication::kActive, "INFO 4", te_info4},
    {Indication::kActiveLowPriority, "INFO 4", te_info4},
    {Indication::kPowerDown, "PDn", te_power_change},
};

constexpr Cause kNtCauses[] = {
    {Indication::kNoSignal, "NO SIG", nt_no_signal},
    {Indication::kResynchronising, "LOS FRM(RSY)", nt_lost_framing},
    {Indication::kActivationRequest, "INFO 1(AR)", nt_info1},
    {Indication::kActive, "INFO 3(AI)", nt_info3},
    {Indication::kPowerDown, "DI", ignore},
};

Cause find_cause(std::span<const Cause> causes, Indication code) {
    for (const Cause& cause : causes) {
        if (cause.code == code) return cause;
    }
    return {code, "Unknown", ignore};
}

// The clock must leave a failing line before anything else is done.
void protect_clock(uint8_t line, Indication code) {
    if (code == Indication::kSlip) return;
    if (code == Indication::kDeactivation) PEB_write(line, peb::CIX0, peb::kCixActivate);
    note_line_activation(line, code == Indication::kActive || code == Indication::kActiveLowPriority);
}

void serve_te_indication(uint8_t line) {
    const Indication code = read_indication(line);
    DEV_L1_ClkSrcProc();
    if (code != Indication::kResynchronising && code != Indication::kActive) DEV_T_L1_RSY[line] = false;

    const Cause cause = find_cause(kTeCauses, code);
    gwk_printk("DEV[#%d],[E%x-%s],\n", line, raw(code), cause.name);
    cause.handle(line);
}

void serve_nt_indication(uint8_t line) {
    const Cause cause = find_cause(kNtCauses, read_indication(line));
    gwk_printk("[#%d],[E%d-%s],", line, raw(cause.code), cause.name);
    cause.handle(line);
}

}  // namespace

void reset_layer1() {
    DEV_G_LineIntMode = 0xFF;
    DEV_T_L1_LINE_state.fill(F1);
    DEV_T_L1_RSY.fill(false);
    Dev_T_DR_Start.fill(0);
    Dev_T1_Start.fill(abi::kNothing);
    for (auto& ring : DEV_L1TOL2Q) ring.clear();
    reset_clock_source();
}

void set_line_mode(uint8_t t_interfaces) {
    DEV_G_LineIntMode = t_interfaces;
    for (uint8_t line = 0; line < MAX_LINE_NUM; ++line) DEV_L1_InitRsrc(line);
}

abi::LineState line_state(uint8_t line) { return DEV_T_L1_LINE_state[line]; }

void set_line_state(uint8_t line, abi::LineState state) {
    DEV_T_L1_LINE_state[line] = state;
    gwk_printk("[DEV_state_a2:%s]\n\r", DEV_L1_StateGet(line));

    // INFO 2 stays on the line when T1 runs out, so a terminal may have answered in G4. The chip tells that only once.
    // No other indication means anything in G2, so none is lost by this read.
    if (state == G2 && read_indication(line) == Indication::kActive) nt_info3(line);
}

std::optional<L1Primitive> take_primitive(uint8_t line) {
    auto& ring = DEV_L1TOL2Q[line];
    if (ring.empty()) return std::nullopt;
    const L1Primitive primitive = ring.oldest();
    ring.drop_oldest();
    return primitive;
}

void discard_primitives(uint8_t line) { DEV_L1TOL2Q[line].clear(); }

uint8_t take_t_dr_request(uint8_t line) { return std::exchange(Dev_T_DR_Start[line], 0); }

uint8_t take_t1_request(uint8_t line) {
    const uint8_t request = Dev_T1_Start[line];
    if (request == abi::kTimerStop) Dev_T1_Start[line] = abi::kNothing;
    return request;
}

void DEV_T_DR_TimeOut(uint8_t line) {
    if (!in_state(line, F7, F8) || read_indication(line) != Indication::kDeactivation) return;
    PEB_write(line, peb::CIX0, peb::kCixDeactivate);
    deactivate(line);
}

void DEV_L1_ProcessInterrupt(uint8_t line) {
    const uint8_t requests = PEB_read(line, peb::ISTA);
    const uint8_t cir = PEB_read(line, peb::CIR0);

    if ((requests & peb::kIstaCodeChange) != 0 && (cir & peb::kCirChanged) != 0) {
        if (DEV_COM_IS_T_Interface(line)) {
            protect_clock(line, static_cast<Indication>(cir & peb::kCirCode));
            serve_te_indication(line);
        } else {
            serve_nt_indication(line);
        }
    }
    if ((requests & peb::kIstaBChannel) != 0) DEV_BCH_IntBchHdlcProcess(line, PEB_read(line, peb::ISTAB));
    if ((requests & peb::kIstaDChannel) != 0) DEV_L1_IntHdlcProcess(line, PEB_read(line, peb::ISTAD));
}

}  // namespace gw::isdnio
