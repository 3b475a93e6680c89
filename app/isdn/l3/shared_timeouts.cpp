/*
 * Holds the timer expiries that act alike for either side's calls: they send or repeat a clearing
 * message, report and clear the call, restart an enquiry or return the call to active.
 */
#include "app/isdn/l3/shared_timeouts.h"

#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum MessageType;
using enum TimerId;

// Release request is state 19 on both sides.
constexpr Transition kAwaitReleaseComplete{.start = T308, .next = CallState::N19};

}  // namespace

void on_silent_korb(Call& call, Run) {
    send_with_cause(call, RELEASE_COMPLETE, Cause::kRecoveryOnTimerExpiry);
    report_and_clear(call, L3_MakeReleaseCompMessage());
}

void on_t305(Call& call, Run) { send_with_cause(call, RELEASE, Cause::kNormalClearing, kAwaitReleaseComplete); }

// Entered from on_t305 or on_t318 through N19: the first expiry repeats RELEASE, the second clears
// the call without an answer.
void on_t308(Call& call, Run run) {
    if (run == Run::kSecond) return report_and_clear(call, L3_MakeReleaseCompMessage());
    send_with_cause(call, RELEASE, Cause::kNormalClearing);
    start_timer(call, T308, Run::kSecond);
}

void on_t318(Call& call, Run) { send_with_cause(call, RELEASE, Cause::kRecoveryOnTimerExpiry, kAwaitReleaseComplete); }

void on_t319(Call& call, Run) { call.state = CallState::kActive; }

void on_t322(Call& call, Run) { pass_on(call, {STATUS_ENQUIRY}, {.start = T322}); }

}  // namespace gw::isdn::l3
