// The user side's state table for the KORB's messages. One without a cell is dropped in silence.
#include <string>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/state_table.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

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

// The KORB takes the B channel to be idle, so the call that is on it has to go.
void L3_UxxCcSetupMsg015(Call& call, const Message&) {
    print_all_states(call);
    if (call.state == U6) {
        send_with_cause(call, RELEASE_COMPLETE, Cause::kUserBusy);
        forget_call(call);
        core::mt_printf("L3:%d DSCtoRCOMP&RACK\r\n", call.bch);
    } else if (!States{U11, U15, U17, U19}.has(call.state)) {
        apply(call, {.stop = timer_of(call.state)});
        disconnect(call, Cause::kNormalUnspecified);
    }
    L3_SendMsgToMP(call, Failure::kChannelBusy);
}

void L3_U1_4CcConnectAckMsg024(Call& call, const Message& m) {
    if (call.next_korb_message != CONNECT_ACK) return;
    call.next_korb_message.reset();
    pass_on(call, m, {.next = U10});
}

// The network's call.

void L3_U6CcSetupAckMsg021(Call& call, const Message& m) { pass_on(call, m, {.start = T302, .next = U25}); }
void L3_U6CcCallProcMsg005(Call& call, const Message& m) { pass_on(call, m, {.next = U9}); }
void L3_U25CcCallProcMsg006(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = U9}); }
void L3_U6U9CcAlertMsg001(Call& call, const Message& m) { pass_on(call, m, {.next = U7}); }
void L3_U25CcAlertMsg002(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = U7}); }
void L3_U6_7U9CcConnMsg017(Call& call, const Message& m) { pass_on(call, m, {.start = T313, .next = U8}); }
void L3_U25CcConnMsg018(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .start = T313, .next = U8}); }

// Any call.

void L3_U4U7U9U10CcDiscMsg042(Call& call, const Message& m) {
    pass_on(call, m, {.stop = timer_of(call.state), .start = T305, .next = U11});
}

void L3_U11_12CcRelMsg054(Call& call, const Message& m) { pass_on(call, m, {.start = T308, .next = U19}); }

// clang-format off
constexpr MessageCell Layer3CcUSMessageJumpTable[] = {
    {{U0},                                         SETUP,            L3_U0CcSetupMsg014},
    {States::all_but({U0}),                        SETUP,            L3_UxxCcSetupMsg015},
    {{U6},                                         SETUP_ACK,        L3_U6CcSetupAckMsg021},
    {{U6},                                         CALL_PROCEEDING,  L3_U6CcCallProcMsg005},
    {{U25},                                        CALL_PROCEEDING,  L3_U25CcCallProcMsg006},
    {{U6, U9},                                     ALERTING,         L3_U6U9CcAlertMsg001},
    {{U25},                                        ALERTING,         L3_U25CcAlertMsg002},
    {{U7, U9, U25},                                PROGRESS,         pass_only},
    {{U6, U7, U9},                                 CONNECT,          L3_U6_7U9CcConnMsg017},
    {{U25},                                        CONNECT,          L3_U25CcConnMsg018},
    {{U1, U2, U3, U4},                             CONNECT_ACK,      L3_U1_4CcConnectAckMsg024},

    {{U1, U2, U3, U4, U7, U8, U9, U10, U25},       DISCONNECT,       L3_U4U7U9U10CcDiscMsg042},
    {{U11, U12},                                   RELEASE,          L3_U11_12CcRelMsg054},
    {States::all_but({U0}),                        RELEASE_COMPLETE, pass_on_and_clear},

    {{U2, U3, U4, U7, U8, U9, U10, U11, U12, U19}, INFORMATION,      pass_only},
    {{U10},                                        NOTIFY,           pass_only},
    {kEveryState,                                  FACILITY,         pass_only},
};
// clang-format on
static_assert(no_cell_is_filled_twice(Layer3CcUSMessageJumpTable));

}  // namespace

void L3_US_ServMpMessage(Call& call, const Message& message) {
    run_cell(Layer3CcUSMessageJumpTable, call.state, message.type, call, message);
}

void disconnect(Call& call, Cause cause) { send_with_cause(call, DISCONNECT, cause, {.start = T305, .next = U11}); }

}  // namespace gw::isdn::l3
