// The expiries of the user side's timers (Q.931 table 9-2). One that no longer fits the state is ignored.
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/shared_timeouts.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

void give_up_setup(Call& call, Cause cause) {
    disconnect(call, cause);
    L3_US_SetupConfErr(call);
}

void L3_UST302Timeout(Call& call, Run) { disconnect(call, Cause::kRecoveryOnTimerExpiry); }

void L3_UST303Timeout(Call& call, Run run) {
    if (run == Run::kFirst) {
        L3_SendL2Message(call, SETUP, kept_setup(call));
        return start_timer(call, T303, Run::kSecond);
    }
    L3_SendL2Message(call, RELEASE_COMPLETE);
    L3_US_SetupConfErr(call);
    L3_ClearStateNCr(call);
}

void L3_UST304Timeout(Call& call, Run) { give_up_setup(call, Cause::kInvalidNumberFormat); }
void L3_UST305Timeout(Call& call, Run run) { on_t305(call, run); }
void L3_UST308Timeout(Call& call, Run run) { on_t308(call, run); }

void L3_UST309Timeout(Call& call, Run) {
    L3_US_DlFailInd(call);
    L3_ClearStateNCr(call);
}

void L3_UST310Timeout(Call& call, Run) { give_up_setup(call, Cause::kInvalidNumberFormat); }
void L3_UST313Timeout(Call& call, Run) { give_up_setup(call, Cause::kRecoveryOnTimerExpiry); }
void L3_UST316Timeout(Call&, Run) { L3_Printf("USER-Side:Restart does not implemented\r\n"); }
void L3_UST318Timeout(Call& call, Run run) { on_t318(call, run); }
void L3_UST319Timeout(Call& call, Run run) { on_t319(call, run); }
void L3_UST322Timeout(Call& call, Run run) { on_t322(call, run); }
void L3_UST_KORBTimeout(Call& call, Run run) { on_silent_korb(call, run); }

// An expiry that no longer fits the state.
void L3_USTimeoutOutOfState(Call&, Run) {}

// clang-format off
constexpr TimerCell kTimeouts[] = {
    // state                     timer     handler
    {{U25},                      T302,     L3_UST302Timeout},
    {{U1},                       T303,     L3_UST303Timeout},
    {{U2},                       T304,     L3_UST304Timeout},
    {{U11},                      T305,     L3_UST305Timeout},
    {{U19},                      T308,     L3_UST308Timeout},
    {{U10},                      T309,     L3_UST309Timeout},
    {{U3},                       T310,     L3_UST310Timeout},
    {{U8},                       T313,     L3_UST313Timeout},
    {kEveryState,                T316,     L3_UST316Timeout},
    {{U17},                      T318,     L3_UST318Timeout},
    {{U15},                      T319,     L3_UST319Timeout},
    {{U3},                       T322,     L3_UST322Timeout},
    {States::all_but({U0}),      T_KORB,   L3_UST_KORBTimeout},
};
// clang-format on

constexpr std::array kTimers{T302, T303, T304, T305, T308, T309, T310, T313, T316, T318, T319, T322, T_KORB};
constexpr auto kTimeoutFuncTable = func_table(kTimeouts, L3_USTimeoutOutOfState);
constexpr auto kTimeoutJumpTable = jump_table(kTimeouts, kUserRows, kTimers);

}  // namespace

void L3_TE_TimeOutProcess(Call& call, TimerId id, Run run) {
    L3_Printf(run == Run::kFirst ? "[%02d]TE-%s(1st) out\r\n" : "[%02d]TE-%s(2nd) out\r\n", call.bch,
              TCONST_NAME[raw(id)]);
    handler_of(kTimeoutFuncTable, kTimeoutJumpTable, user_row(call.state), column_of(kTimers, id))(call, run);
}

}  // namespace gw::isdn::l3
