// The expiries of the user side's timers (Q.931 table 9-2). One that no longer fits the state is ignored.
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/shared_timeouts.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

void give_up_setup(Call& call, Cause cause) {
    disconnect(call, cause);
    L3_SendMsgToMP(call, Failure::kSetupFailed);
}

void L3_UST303Timeout(Call& call, Run run) {
    if (run == Run::kFirst) {
        L3_SendL2Message(call, SETUP, kept_setup(call));
        return start_timer(call, T303, Run::kSecond);
    }
    L3_SendL2Message(call, RELEASE_COMPLETE);
    fail_and_clear(call, Failure::kSetupFailed);
}

void L3_UST302Timeout(Call& call, Run) { disconnect(call, Cause::kRecoveryOnTimerExpiry); }
void L3_UST309Timeout(Call& call, Run) { fail_and_clear(call, Failure::kLinkNotRestored); }
void L3_UST310Timeout(Call& call, Run) { give_up_setup(call, Cause::kInvalidNumberFormat); }
void L3_UST313Timeout(Call& call, Run) { give_up_setup(call, Cause::kRecoveryOnTimerExpiry); }

// clang-format off
constexpr TimerCell kTimeouts[] = {
    {{U25}, T302, L3_UST302Timeout},
    {{U1},  T303, L3_UST303Timeout},
    {{U2},  T304, L3_UST310Timeout},
    {{U11}, T305, on_t305},
    {{U19}, T308, on_t308},
    {{U10}, T309, L3_UST309Timeout},
    {{U3},  T310, L3_UST310Timeout},
    {{U8},  T313, L3_UST313Timeout},
    {{U17}, T318, on_t318},
    {{U15}, T319, on_t319},
    {{U3},  T322, on_t322},
    {States::all_but({U0}), T_KORB, on_silent_korb},
};
// clang-format on

}  // namespace

void L3_TE_TimeOutProcess(Call& call, TimerId id, Run run) { run_cell(kTimeouts, call.state, id, call, run); }

}  // namespace gw::isdn::l3
