// The network side's state table for the KORB's messages.
#include "app/core/console/print.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/network/jump_tables.h"
#include "app/isdn/l3/network/network_side.h"
#include "app/isdn/l3/network/offered_call.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"

namespace gw::isdn::l3 {
namespace {

using enum CallState;
using enum MessageType;
using enum TimerId;

// A terminal's call.

void L3_N1CcCallProc005(Call& call, const Message& m) { pass_on(call, m, {.next = N3}); }
void L3_N1CcSetupAck021(Call& call, const Message& m) { pass_on(call, m, {.start = T302, .next = N2}); }
void L3_N2CcCallProc006(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = N3}); }
void L3_N2CcAlert001(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = N4}); }
void L3_N3CcAlert002(Call& call, const Message& m) { pass_on(call, m, {.next = N4}); }
void L3_N2CcConnect017(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .next = N10}); }
void L3_N3N4CcConnect018(Call& call, const Message& m) { pass_on(call, m, {.next = N10}); }
void L3_N2_4CcProg009(Call& call, const Message& m) { pass_only(call, m); }

// Any call that has its terminal.

void L3_N15CcSuspendRej030(Call& call, const Message& m) { pass_on(call, m, {.next = N10}); }
void L3_N15CcSuspendAck036(Call& call, const Message& m) { pass_on_and_clear(call, m); }
void L3_N17CcResumeRej033(Call& call, const Message& m) { pass_on_and_clear(call, m); }
void L3_N17CcResumeAck039(Call& call, const Message& m) { pass_on(call, m, {.next = N10}); }
void L3_N2CcDisc042(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .start = T305, .next = N12}); }
void L3_N3N4CcDisc043(Call& call, const Message& m) { pass_on(call, m, {.start = T306, .next = N12}); }
void L3_N15CcDisc049(Call& call, const Message& m) { L3_N3N4CcDisc043(call, m); }
void L3_N10CcDisc046(Call& call, const Message& m) { pass_on(call, m, {.start = T305, .next = N12}); }
void L3_N2CcRel054(Call& call, const Message& m) { pass_on(call, m, {.stop = T302, .start = T308, .next = N19}); }
void L3_N10_11N15CcRel058(Call& call, const Message& m) { pass_on(call, m, {.start = T308, .next = N19}); }
void L3_N3N4CcRel055(Call& call, const Message& m) { L3_N10_11N15CcRel058(call, m); }

// The terminal may have released first: in N2 and N10 as much as in the states of clearing.
void L3_N1N10_12CcRelComp067(Call& call, const Message& m) { pass_on_and_clear(call, m); }
void L3_N3_4N6CcRelComp068(Call& call, const Message& m) { pass_on_and_clear(call, m); }

void L3_N2_4_10_12CcInfo090(Call& call, const Message& m) { pass_only(call, m); }
void L3_N10N15CcNotify080(Call& call, const Message& m) { pass_only(call, m); }
void L3_NxxCcFacility078(Call& call, const Message& m) { pass_only(call, m); }

// The KORB's call, while it is offered to the bus.

void L3_N0CcSetup014(Call& call, const Message& setup) {
    L3_GetCrValue(call);
    call.broadcast_call_reference = call.call_reference;
    call.setup_was_broadcast = true;
    call.RelCompRcvd = false;
    call.tei = kNoTei;  // or the identity check could take the new call away with the last one's terminal

    MDL_SendPrimitiveToMDL(call.line(), kBroadcastTei, MdlCode::MDL_ID_CHECK_REQUEST);
    keep_setup(call, setup.ies);
    start_timer(call, T303);
    L3_SendL2MsgUdata(call, SETUP, setup.ies);
    start_timer(call, T312);
    begin_call(call, N6);
}

void L3_N8CcConnectAck024(Call& call, const Message& m) {
    pass_on(call, m, {.next = N10});
    L3_SendToSubProcess(call, Request::kEnd, call.tei);
    L3_ReleaseAllSubProcessExceptPSCES(call, call.tei);
    call.setup_was_broadcast = false;
}

// A process learns its state only when its first request has been served, so one that is still new gets the digits too.
void L3_N7CcInfo091(Call& call, const Message& m) { L3_SendInfoAllSubProcess(call, m, kEveryState); }
void L3_N8_9CcInfo092(Call& call, const Message& m) { L3_N7CcInfo091(call, m); }

void L3_N25CcInfo093(Call& call, const Message& m) {
    L3_SendInfoAllSubProcess(call, m, {N25});
    start_timer(call, T304);
}

// No one terminal stands for an offered call, so the board itself answers the KORB's clearing.

void L3_N6CcDisc044(Call& call, const Message&) { report(call, L3_MakeReleaseMessage(), {.next = N22}); }
void L3_N6CcRel056(Call& call, const Message&) {
    report(call, L3_MakeReleaseCompMessage(), {.stop = T303, .next = N22});
}
void L3_N7CcDisc045(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseMessage()); }
void L3_N8CcDisc047(Call& call, const Message& m) { L3_N7CcDisc045(call, m); }
void L3_N9CcDisc048(Call& call, const Message& m) { L3_N7CcDisc045(call, m); }
void L3_N7CcRel057(Call& call, const Message&) { withdraw_offer(call, L3_MakeReleaseCompMessage()); }
void L3_N8CcRel059(Call& call, const Message& m) { L3_N7CcRel057(call, m); }
void L3_N9CcRel060(Call& call, const Message& m) { L3_N7CcRel057(call, m); }
void L3_N25CcRel061(Call& call, const Message& m) { L3_N7CcRel057(call, m); }
void L3_N25CcDisc050(Call& call, const Message& m) { L3_N7CcRel057(call, m); }

// There is no call to clear, or no room yet for a new one.

void L3_N0CcRel062(Call& call, const Message&) { report(call, L3_MakeReleaseCompMessage()); }
void L3_N22CcSetup015(Call& call, const Message& m) { L3_N0CcRel062(call, m); }

// The terminals' answers end N22, or T312 does.
void L3_N22CcRelComp069(Call&, const Message&) {}

// clang-format off
constexpr uint8_t Layer3CcNSMessageJumpTable[MP_MessageTypeConvTbl.size()][kNetworkStateRows] = {
    // N0  N1  N2  N3  N4  N6  N7  N8  N9 N10 N11 N12 N15 N17 N19 N22 N25
    {   0,  0,  1,  2,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // ALERTING
    {   0,  5,  6,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // CALL PROCEEDING
    {   0,  0,  9,  9,  9,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // PROGRESS
    {  14,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 15,  0},  // SETUP
    {   0,  0, 17, 18, 18,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // CONNECT
    {   0, 21,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // SETUP ACKNOWLEDGE
    {   0,  0,  0,  0,  0,  0,  0, 24,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // CONNECT ACKNOWLEDGE
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // USER INFORMATION
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 30,  0,  0,  0,  0},  // SUSPEND REJECT
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 33,  0,  0,  0},  // RESUME REJECT
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 36,  0,  0,  0,  0},  // SUSPEND ACKNOWLEDGE
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 39,  0,  0,  0},  // RESUME ACKNOWLEDGE
    {   0,  0, 42, 43, 43, 44, 45, 47, 48, 46,  0,  0, 49,  0,  0,  0, 50},  // DISCONNECT
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // RESTART
    {  62,  0, 54, 55, 55, 56, 57, 59, 60, 58, 58,  0, 58,  0,  0,  0, 61},  // RELEASE
    {   0, 67, 67, 68, 68,  0,  0,  0,  0, 67, 67, 67,  0,  0,  0, 69,  0},  // RELEASE COMPLETE
    {  78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78, 78},  // FACILITY
    {   0,  0,  0,  0,  0,  0,  0,  0,  0, 80,  0,  0, 80,  0,  0,  0,  0},  // NOTIFY
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // STATUS ENQUIRY
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // CONGESTION CONTROL
    {   0,  0, 90, 90, 90,  0, 91, 92, 92, 90, 90, 90,  0,  0,  0,  0, 93},  // INFORMATION
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // STATUS
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // RESUME
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // SUSPEND
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // RESTART ACKNOWLEDGE
    {   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // SEGMENT
};
// clang-format on

void L3_CcNSUnexpectedMessage(Call& call, const Message&) { L3_PrintMessageError(call, "L3_CcNSUnexpectedMessage"); }

using Handler = void(Call&, const Message&);

constexpr auto Layer3CcNSMessageFuncTable = FuncTableBuilder<Handler, 120>{L3_CcNSUnexpectedMessage}
                                                .serve({1}, L3_N2CcAlert001)
                                                .serve({2}, L3_N3CcAlert002)
                                                .serve({5}, L3_N1CcCallProc005)
                                                .serve({6}, L3_N2CcCallProc006)
                                                .serve({9}, L3_N2_4CcProg009)
                                                .serve({14}, L3_N0CcSetup014)
                                                .serve({15}, L3_N22CcSetup015)
                                                .serve({17}, L3_N2CcConnect017)
                                                .serve({18}, L3_N3N4CcConnect018)
                                                .serve({21}, L3_N1CcSetupAck021)
                                                .serve({24}, L3_N8CcConnectAck024)
                                                .serve({30}, L3_N15CcSuspendRej030)
                                                .serve({33}, L3_N17CcResumeRej033)
                                                .serve({36}, L3_N15CcSuspendAck036)
                                                .serve({39}, L3_N17CcResumeAck039)
                                                .serve({42}, L3_N2CcDisc042)
                                                .serve({43}, L3_N3N4CcDisc043)
                                                .serve({44}, L3_N6CcDisc044)
                                                .serve({45}, L3_N7CcDisc045)
                                                .serve({46}, L3_N10CcDisc046)
                                                .serve({47}, L3_N8CcDisc047)
                                                .serve({48}, L3_N9CcDisc048)
                                                .serve({49}, L3_N15CcDisc049)
                                                .serve({50}, L3_N25CcDisc050)
                                                .serve({54}, L3_N2CcRel054)
                                                .serve({55}, L3_N3N4CcRel055)
                                                .serve({56}, L3_N6CcRel056)
                                                .serve({57}, L3_N7CcRel057)
                                                .serve({58}, L3_N10_11N15CcRel058)
                                                .serve({59}, L3_N8CcRel059)
                                                .serve({60}, L3_N9CcRel060)
                                                .serve({61}, L3_N25CcRel061)
                                                .serve({62}, L3_N0CcRel062)
                                                .serve({67}, L3_N1N10_12CcRelComp067)
                                                .serve({68}, L3_N3_4N6CcRelComp068)
                                                .serve({69}, L3_N22CcRelComp069)
                                                .serve({78}, L3_NxxCcFacility078)
                                                .serve({80}, L3_N10N15CcNotify080)
                                                .serve({90}, L3_N2_4_10_12CcInfo090)
                                                .serve({91}, L3_N7CcInfo091)
                                                .serve({92}, L3_N8_9CcInfo092)
                                                .serve({93}, L3_N25CcInfo093)
                                                .table();
static_assert(every_cell_is_served(Layer3CcNSMessageJumpTable, Layer3CcNSMessageFuncTable));

}  // namespace

void L3_NS_ServMpMessage(Call& call, const Message& message) {
    const auto column = CC_ArrangeMessageTo0Base(message.type);
    if (!column) {
        L3_CcNSUnexpectedMessage(call, message);
        core::mt_printf("\aInvalid Message Type on L3_ServCcMessage(%d)\r\n", raw(message.type));
        return;
    }
    Layer3CcNSMessageFuncTable[Layer3CcNSMessageJumpTable[*column][network_row(call.state)]](call, message);
}

}  // namespace gw::isdn::l3
