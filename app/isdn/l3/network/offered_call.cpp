#include "app/isdn/l3/network/offered_call.h"

#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/trace.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum TimerId;

void L3_N25GlbIntCallProcInd015(Call& call, const Message& m) { report(call, m, {.stop = T304}); }
void L3_N9GlbIntAlertingInd004(Call& call, const Message& m) { report(call, m, {.stop = T310, .next = N7}); }
void L3_N25GlbIntAlertingInd005(Call& call, const Message& m) { report(call, m, {.stop = T304, .next = N7}); }
void L3_N7_8N25GlbIntProgressInd025(Call& call, const Message& m) { report(call, m); }

void L3_N7GlbIntConnectInd008(Call& call, const Message& m) {
    stop_timer(call, T304);
    stop_timer(call, T310);
    call.tei = m.tei;
    report(call, m, {.next = N8});
}

void L3_N7N9GlbIntReleaseInd018(Call& call, const Message& m) {
    L3_OtherCESAvailableToProceed(call) ? L3_SaveCause(m) : L3_N7N9T312AndIntRelCommon(call);
}

// Only the terminal that has connected ends the call by leaving.
void L3_N8GlbIntReleaseInd019(Call& call, const Message& m) {
    if (m.tei == call.tei) report_and_clear(call, m.type == MessageType::DISCONNECT ? m : L3_MakeReleaseCompMessage());
}

// A terminal that leaves by DISCONNECT or by a time-out keeps its process until it has been released. While T312 runs
// another may still answer, and that timer's expiry decides.
void L3_N0_25GlbIntRelCompInd027(Call& call, const Message&) {
    if (!timer_is_running(call, T312)) L3_N7N9T312AndIntRelCommon(call);
}

// clang-format off
constexpr Cell<Indication, void(Call&, const Message&)> Layer3GlobProcIndJumpTable[] = {
    {{N25},         Indication::kCallProceeding, L3_N25GlbIntCallProcInd015},
    {{N9},          Indication::kAlerting,       L3_N9GlbIntAlertingInd004},
    {{N25},         Indication::kAlerting,       L3_N25GlbIntAlertingInd005},
    {{N7, N8, N25}, Indication::kProgress,       L3_N7_8N25GlbIntProgressInd025},
    {{N7, N9, N25}, Indication::kConnect,        L3_N7GlbIntConnectInd008},
    {{N7, N9, N25}, Indication::kLeaving,        L3_N7N9GlbIntReleaseInd018},
    {{N8},          Indication::kLeaving,        L3_N8GlbIntReleaseInd019},
    {{N7, N9, N25}, Indication::kEnded,          L3_N0_25GlbIntRelCompInd027},
};
// clang-format on

}  // namespace

void L3_NT_SubProcessIndProcess(Call& call, Indication indication, const Message& message) {
    run_cell(Layer3GlobProcIndJumpTable, call.state, indication, call, message);
}

void withdraw_offer(Call& call, const Message& event) {
    if (!timer_is_running(call, T312)) return report_and_clear(call, event);
    stop_timer(call, T304);
    stop_timer(call, T310);
    L3_ReleaseAllSubProcess(call);
    report(call, event, {.next = N22});
}

void L3_N7N9T312AndIntRelCommon(Call& call) {
    if (!L3_OtherCESAvailableToProceed(call)) report_and_clear(call, L3_MakeReleaseMessage());
}

}  // namespace gw::isdn::l3
