// The user side's state table for the KORB's messages. One without a cell is dropped with a note.
#include <string>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

void L3_CcUSReserved(Call& call, const Message& message) {
    L3_Printf("L3_CcUSReserved (U%d:Msg%02X)\r\n", raw(call.state.load()), raw(message.type));
}

void L3_CcUSUnexpectedMessage(const Call& call, const Message& message) {
    L3_Printf("L3_CcUSUnexpectedMessage (U%d:Msg%d)\r\n", raw(call.state.load()), raw(message.type));
}

// The KORB's call.

void L3_U0CcSetupMsg014(Call& call, const Message& setup) {
    L3_GetCrValue(call);
    keep_setup(call, setup.ies);
    begin_call(call, U1);
    pass_on(call, setup, {.start = T303});
}

void print_all_states(const Call& busy) {
    std::string states;
    for (uint8_t bch = 0; bch < core::kMaxChannels; ++bch) {
        states += core::format("#%d-S%d# ", bch, raw(L3_GetControlBoxWithId(bch).state.load()));
    }
    core::mt_printf("L3:%d notU0(S%d)->MakeLineToIdle\r\nL3:%s\r\n", busy.bch, raw(busy.state.load()), states.c_str());
}

// The timer that supervises a state of call establishment, and that clearing stops.
std::optional<TimerId> timer_of(CallState state) {
    switch (state) {
        case U1: return T303;
        case U2: return T304;
        case U3: return T310;
        case U8: return T313;
        case U25: return T302;
        default: return std::nullopt;
    }
}

// The KORB takes the B channel to be idle, so the call that is on it has to go.
void L3_UxxCcSetupMsg015(Call& call, const Message&) {
    print_all_states(call);
    if (call.state == U6) {
        pass_only(call, {RELEASE_COMPLETE, CALL_MakeCauseIE(Cause::kUserBusy)});
        forget_call(call);
        core::mt_printf("L3:%d DSCtoRCOMP&RACK\r\n", call.bch);
    } else if (!States{U11, U15, U17, U19}.has(call.state)) {
        apply(call, {.stop = timer_of(call.state)});
        disconnect(call, Cause::kNormalUnspecified);
    }
    L3_SendMsgToMP(call, Failure::kChannelBusy);
}

void L3_U1_4CcConnectAckMsg024(Call& call, const Message& m) {
    if (call.next_korb_message != CONNECT_ACK) {
        return L3_Printf("[S:U%02d-Connect Acknowledge]Unknown Msg from MP\r\n", raw(call.state.load()));
    }
    call.next_korb_message.reset();
    pass_on(call, m, {.next = U10});
}

// The network's call.

void L3_U6CcSetupAckMsg021(Call& call, const Message& m) { pass_on(call, m, {.start = T302, .next = U25}); }
void L3_U6CcCallProcMsg005(Call& call, const Message& m) { pass_on(call, m, {.next = U9}); }
void L3_U25CcCallProcMsg006(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = U9}); }
void L3_U6U9CcAlertMsg001(Call& call, const Message& m) { pass_on(call, m, {.next = U7}); }
void L3_U25CcAlertMsg002(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = U7}); }
void L3_U7U9ProgMsg009(Call& call, const Message& m) { pass_only(call, m); }
void L3_U6_7U9CcConnMsg017(Call& call, const Message& m) { pass_on(call, m, {.start = T313, .next = U8}); }
void L3_U25CcConnMsg018(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .start = T313, .next = U8}); }

// Clearing.

void clear_from(Call& call, const Message& m, std::optional<TimerId> stop) {
    pass_on(call, m, {.stop = stop, .start = T305, .next = U11});
}

void L3_U4U7U9U10CcDiscMsg042(Call& call, const Message& m) { clear_from(call, m, std::nullopt); }
void L3_U1CcDiscMsg043(Call& call, const Message& m) { clear_from(call, m, T303); }
void L3_U2CcDiscMsg044(Call& call, const Message& m) { clear_from(call, m, T304); }
void L3_U3CcDiscMsg045(Call& call, const Message& m) { clear_from(call, m, T310); }
void L3_U8CcDiscMsg046(Call& call, const Message& m) { clear_from(call, m, T313); }
void L3_U25CcDiscMsg047(Call& call, const Message& m) { clear_from(call, m, T302); }

void L3_U11_12CcRelMsg054(Call& call, const Message& m) { pass_on(call, m, {.start = T308, .next = U19}); }

void L3_U11CcRelCompMsg067(Call& call, const Message& m) { pass_on_and_clear(call, m); }
void L3_U6CcRelCompMsg068(Call& call, const Message& m) { pass_on_and_clear(call, m); }
void L3_UxxCcRelCompMsg069(Call& call, const Message& m) { pass_on_and_clear(call, m); }

// Any call.

void L3_U2_4U7_12U19CcInfoMsg092(Call& call, const Message& m) { pass_only(call, m); }
void L3_U10CcNotifyMsg080(Call& call, const Message& m) { pass_only(call, m); }
void L3_UxxCcFacilityMsg078(Call& call, const Message& m) { pass_only(call, m); }

// clang-format off
constexpr MessageCell kKorbMessageCells[] = {
    {{U0},                                         SETUP,            L3_U0CcSetupMsg014},
    {States::all_but({U0}),                        SETUP,            L3_UxxCcSetupMsg015},
    {{U6},                                         SETUP_ACK,        L3_U6CcSetupAckMsg021},
    {{U6},                                         CALL_PROCEEDING,  L3_U6CcCallProcMsg005},
    {{U25},                                        CALL_PROCEEDING,  L3_U25CcCallProcMsg006},
    {{U6, U9},                                     ALERTING,         L3_U6U9CcAlertMsg001},
    {{U25},                                        ALERTING,         L3_U25CcAlertMsg002},
    {{U7, U9, U25},                                PROGRESS,         L3_U7U9ProgMsg009},
    {{U6, U7, U9},                                 CONNECT,          L3_U6_7U9CcConnMsg017},
    {{U25},                                        CONNECT,          L3_U25CcConnMsg018},
    {{U1, U2, U3, U4},                             CONNECT_ACK,      L3_U1_4CcConnectAckMsg024},

    {{U4, U7, U9, U10},                            DISCONNECT,       L3_U4U7U9U10CcDiscMsg042},
    {{U1},                                         DISCONNECT,       L3_U1CcDiscMsg043},
    {{U2},                                         DISCONNECT,       L3_U2CcDiscMsg044},
    {{U3},                                         DISCONNECT,       L3_U3CcDiscMsg045},
    {{U8},                                         DISCONNECT,       L3_U8CcDiscMsg046},
    {{U25},                                        DISCONNECT,       L3_U25CcDiscMsg047},
    {{U11, U12},                                   RELEASE,          L3_U11_12CcRelMsg054},
    {{U11},                                        RELEASE_COMPLETE, L3_U11CcRelCompMsg067},
    {{U6},                                         RELEASE_COMPLETE, L3_U6CcRelCompMsg068},
    {{U1, U2, U3, U4, U7, U8, U9, U10, U12, U15, U17, U19, U25},
                                                   RELEASE_COMPLETE, L3_UxxCcRelCompMsg069},

    {{U2, U3, U4, U7, U8, U9, U10, U11, U12, U19}, INFORMATION,      L3_U2_4U7_12U19CcInfoMsg092},
    {{U10},                                        NOTIFY,           L3_U10CcNotifyMsg080},
    {kEveryState,                                  FACILITY,         L3_UxxCcFacilityMsg078},
};
// clang-format on

constexpr auto Layer3CcUSMessageFuncTable = func_table(kKorbMessageCells, L3_CcUSReserved);
constexpr auto Layer3CcUSMessageJumpTable = jump_table(kKorbMessageCells, kUserRows, MP_MessageTypeConvTbl);

bool L3_US_CheckMPMessage(size_t row, size_t column, const Call& call) {
    if (row < Layer3CcUSMessageJumpTable.size() && column < MP_MessageTypeConvTbl.size()) return true;
    L3_Printf("L3_US_CheckMPMessage (B%d: row %zu, column %zu)\r\n", call.bch, row, column);
    return false;
}

}  // namespace

void L3_US_ServMpMessage(Call& call, const Message& message) {
    const auto column = CC_ArrangeMessageTo0Base(message.type);
    if (!column) return L3_CcUSUnexpectedMessage(call, message);

    const size_t row = user_row(call.state);
    if (!L3_US_CheckMPMessage(row, *column, call)) return;
    handler_of(Layer3CcUSMessageFuncTable, Layer3CcUSMessageJumpTable, row, column)(call, message);
}

void disconnect(Call& call, Cause cause) {
    pass_on(call, {DISCONNECT, CALL_MakeCauseIE(cause)}, {.start = T305, .next = U11});
}

}  // namespace gw::isdn::l3
