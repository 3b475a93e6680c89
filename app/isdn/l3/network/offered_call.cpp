#include "app/isdn/l3/network/offered_call.h"

#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum TimerId;

void L3_N25GlbIntCallProcInd015(Call& call, const Message& m) { report(call, m, {.stop = T304}); }
void L3_N9GlbIntAlertingInd004(Call& call, const Message& m) { report(call, m, {.stop = T310, .next = N7}); }
void L3_N25GlbIntAlertingInd005(Call& call, const Message& m) { report(call, m, {.stop = T304, .next = N7}); }
void L3_N7_8N25GlbIntProgressInd025(Call& call, const Message& m) { report(call, m); }

void take_connect(Call& call, const Message& m, std::optional<TimerId> stop) {
    if (stop) stop_timer(call, *stop);
    call.tei = m.tei;
    report(call, m, {.next = N8});
}
void L3_N7GlbIntConnectInd008(Call& call, const Message& m) { take_connect(call, m, std::nullopt); }
void L3_N9GlbIntConnectInd010(Call& call, const Message& m) { take_connect(call, m, T310); }
void L3_N25GlbIntConnectInd011(Call& call, const Message& m) { take_connect(call, m, T304); }

// Clearing stops the call's T304 too.
void L3_N25T312AndIntRelCommon(Call& call) { L3_N7N9T312AndIntRelCommon(call); }

void L3_N7N9GlbIntReleaseInd018(Call& call, const Message& m) {
    L3_OtherCESAvailableToProceed(call) ? L3_SaveCause(m) : L3_N7N9T312AndIntRelCommon(call);
}
void L3_N25GlbIntReleaseInd020(Call& call, const Message& m) {
    L3_OtherCESAvailableToProceed(call) ? L3_SaveCause(m) : L3_N25T312AndIntRelCommon(call);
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

// The terminals' alerting, connecting and proceeding after the first count for nothing here.
void L3_GlbIndError(Call&, const Message&) {}

// The rows of the global process's table. A call in any other state reads as idle, where no indication does anything.
constexpr std::array<CallState, 9> kGlobalRows{N0, N6, N7, N8, N9, N10, N19, N22, N25};
constexpr auto L3_GlobalProcStateConvTbl = state_conversion(kGlobalRows);

constexpr std::array kIndications{
    Indication::kAlerting,    Indication::kConnect,  Indication::kCallProceeding, Indication::kLeaving,
    Indication::kInformation, Indication::kProgress, Indication::kEnded,
};

// clang-format off
constexpr Cell<Indication, void(Call&, const Message&)> kIndicationCells[] = {
    // state                     indication                    handler
    {{N9},                       Indication::kAlerting,        L3_N9GlbIntAlertingInd004},
    {{N25},                      Indication::kAlerting,        L3_N25GlbIntAlertingInd005},
    {{N7},                       Indication::kConnect,         L3_N7GlbIntConnectInd008},
    {{N9},                       Indication::kConnect,         L3_N9GlbIntConnectInd010},
    {{N25},                      Indication::kConnect,         L3_N25GlbIntConnectInd011},
    {{N25},                      Indication::kCallProceeding,  L3_N25GlbIntCallProcInd015},
    {{N7, N9},                   Indication::kLeaving,         L3_N7N9GlbIntReleaseInd018},
    {{N8},                       Indication::kLeaving,         L3_N8GlbIntReleaseInd019},
    {{N25},                      Indication::kLeaving,         L3_N25GlbIntReleaseInd020},
    // No line for information: it carries nothing to report.
    {{N7, N8, N25},              Indication::kProgress,        L3_N7_8N25GlbIntProgressInd025},
    {{N7, N9, N25},              Indication::kEnded,           L3_N0_25GlbIntRelCompInd027},
};
// clang-format on

constexpr auto Layer3GlobProcIndFuncTable = func_table(kIndicationCells, L3_GlbIndError);
constexpr auto Layer3GlobProcIndJumpTable = jump_table(kIndicationCells, kGlobalRows, kIndications);

}  // namespace

void L3_NT_SubProcessIndProcess(Call& call, Indication indication, const Message& message) {
    const auto column = column_of(kIndications, indication);
    if (!column) return;
    const uint8_t row = L3_GlobalProcStateConvTbl[raw(call.state.load())];
    handler_of(Layer3GlobProcIndFuncTable, Layer3GlobProcIndJumpTable, row, column)(call, message);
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
