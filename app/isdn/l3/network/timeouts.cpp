// The expiries of a network-side call's own timers (Q.931 table 9-1). One that no longer fits the state is ignored.
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/offered_call.h"
#include "app/isdn/l3/shared_timeouts.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

void L3_NST302Timeout(Call& call, Run) {
    // T305 is started with N12, the state in which kTimeouts has a cell for its expiry.
    send_with_cause(call, DISCONNECT, Cause::kRecoveryOnTimerExpiry, {.start = T305, .next = N12});
}

// The first expiry repeats the kept SETUP and stays in N6. The second, or the first if RelCompRcvd
// is set, reports a release and moves to N22, which the expiry of T312 ends.
void L3_NST303Timeout(Call& call, Run run) {
    if (run == Run::kSecond || call.RelCompRcvd) {
        // Cleared here so that the flag does not carry over once it has been acted on.
        call.RelCompRcvd = false;
        return report(call, L3_MakeReleaseCompMessage(), {.next = N22});
    }
    L3_SendL2MsgUdata(call, SETUP, kept_setup(call));
    start_timer(call, T303, Run::kSecond);
    start_timer(call, T312);
}

void L3_NST304Timeout(Call& call, Run) {
    send_with_cause(call, DISCONNECT, Cause::kInvalidNumberFormat, {.start = T305, .next = N11});
}

// The call stays in N12, so the expiry of T305 is what next moves it on, by sending RELEASE.
void L3_NST306Timeout(Call& call, Run) { start_timer(call, T305); }
void L3_NST309Timeout(Call& call, Run) { report_and_clear(call, L3_MakeReleaseCompMessage()); }
void L3_NST310Timeout(Call& call, Run) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }
void L3_NST305Timeout(Call& call, Run run) { on_t305(call, run); }
void L3_NST308Timeout(Call& call, Run run) { on_t308(call, run); }
void L3_NST318Timeout(Call& call, Run run) { on_t318(call, run); }
void L3_NST319Timeout(Call& call, Run run) { on_t319(call, run); }
void L3_NST322Timeout(Call& call, Run run) { on_t322(call, run); }

// In N22 the call has already been reported as released and only needs clearing; in N7, N9 and N25
// the offer is still open and takes the common path.
void L3_NST312Timeout(Call& call, Run) {
    call.state == N22 ? L3_ClearStateNCr(call) : L3_N7N9T312AndIntRelCommon(call);
}

void L3_NST_KORBTimeout(Call& call, Run run) { on_silent_korb(call, run); }

// An expiry that no longer fits the state.
void L3_NSTimeoutOutOfState(Call&, Run) {}

// clang-format off
constexpr TimerCell kTimeouts[] = {
    // state                     timer     handler
    {{N2},                       T302,     L3_NST302Timeout},
    {{N6},                       T303,     L3_NST303Timeout},
    {{N2},                       T304,     L3_NST304Timeout},
    {{N12},                      T305,     L3_NST305Timeout},
    {{N12},                      T306,     L3_NST306Timeout},
    {{N19},                      T308,     L3_NST308Timeout},
    {{N10},                      T309,     L3_NST309Timeout},
    {{N9},                       T310,     L3_NST310Timeout},
    {{N7, N9, N22, N25},         T312,     L3_NST312Timeout},
    {{N17},                      T318,     L3_NST318Timeout},
    {{N15},                      T319,     L3_NST319Timeout},
    {{N3},                       T322,     L3_NST322Timeout},
    {States::all_but({N0}),      T_KORB,   L3_NST_KORBTimeout},
};
// clang-format on

constexpr std::array kTimers{T302, T303, T304, T305, T306, T308, T309, T310, T312, T318, T319, T322, T_KORB};
constexpr auto kTimeoutFuncTable = func_table(kTimeouts, L3_NSTimeoutOutOfState);
// For example, T312 in N22 is row 15, column 8. The ninth line fills it, so the byte is 9 and
// L3_NST312Timeout runs. In N6 the same timer finds 0 and is ignored.
constexpr auto kTimeoutJumpTable = jump_table(kTimeouts, kNetworkRows, kTimers);

}  // namespace

void L3_NT_TimeOutProcess(Call& call, TimerId id, Run run) {
    // Traced before the handler runs, while the call still has the state in which the timer
    // expired; ignored expiries are traced too.
    trace_network_timeout(call, id, run);
    handler_of(kTimeoutFuncTable, kTimeoutJumpTable, network_row(call.state), column_of(kTimers, id))(call, run);
}

}  // namespace gw::isdn::l3
