#include "app/isdn/l3/network/offered_call.h"

#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/jump_tables.h"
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

// The rows of the global process's table; a call in any other state takes no indication.
[[nodiscard]] constexpr std::optional<uint8_t> L3_GlobalProcStateConvTbl(CallState state) {
    switch (state) {
        case N0: return 0;
        case N6: return 1;
        case N7: return 2;
        case N8: return 3;
        case N9: return 4;
        case N10: return 5;
        case N19: return 6;
        case N22: return 7;
        case N25: return 8;
        default: return std::nullopt;
    }
}

// clang-format off
constexpr uint8_t Layer3GlobProcIndJumpTable[7][9] = {
    // N0  N6  N7  N8  N9 N10 N19 N22 N25
    {   0,  0,  0,  0,  4,  0,  0,  0,  5},  // alerting
    {   0,  0,  8,  0, 10,  0,  0,  0, 11},  // connect
    {   0,  0,  0,  0,  0,  0,  0,  0, 15},  // call proceeding
    {   0,  0, 18, 19, 18,  0,  0,  0, 20},  // leaving
    {   0,  0,  0,  0,  0,  0,  0,  0,  0},  // information, which carries nothing to report
    {   0,  0, 25, 25,  0,  0,  0,  0, 25},  // progress
    {   0,  0, 27,  0, 27,  0,  0,  0, 27},  // ended
};

constexpr auto Layer3GlobProcIndFuncTable = FuncTableBuilder<void(Call&, const Message&), 28>{L3_GlbIndError}
    .serve({4}, L3_N9GlbIntAlertingInd004).serve({5}, L3_N25GlbIntAlertingInd005)
    .serve({8}, L3_N7GlbIntConnectInd008).serve({10}, L3_N9GlbIntConnectInd010)
    .serve({11}, L3_N25GlbIntConnectInd011).serve({15}, L3_N25GlbIntCallProcInd015)
    .serve({18}, L3_N7N9GlbIntReleaseInd018).serve({19}, L3_N8GlbIntReleaseInd019)
    .serve({20}, L3_N25GlbIntReleaseInd020).serve({25}, L3_N7_8N25GlbIntProgressInd025)
    .serve({27}, L3_N0_25GlbIntRelCompInd027)
    .table();
// clang-format on
static_assert(every_cell_is_served(Layer3GlobProcIndJumpTable, Layer3GlobProcIndFuncTable));

}  // namespace

void L3_NT_SubProcessIndProcess(Call& call, Indication indication, const Message& message) {
    const auto row = L3_GlobalProcStateConvTbl(call.state);
    if (!row || raw(indication) >= std::size(Layer3GlobProcIndJumpTable)) return;
    Layer3GlobProcIndFuncTable[Layer3GlobProcIndJumpTable[raw(indication)][*row]](call, message);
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
