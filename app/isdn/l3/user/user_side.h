// The user side (T lines, states U0 to U25). A line has one data link, which layer 3 establishes before it sends.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

// A mailbox from layer 2.
void L3_TE_ServL2Message(const ISDN_MAILBOX& mailbox);

// The network's message for a call, and one with the global call reference.
void serve_network_message(Call& call, const Message& message);
void L3_GlobalCall(const Received& message);

// A message from the KORB.
void L3_US_ServMpMessage(Call& call, const Message& message);

void L3_TE_TimeOutProcess(Call& call, TimerId id, Run run);

// Begins the clearing of a call on layer 3's own account.
void disconnect(Call& call, Cause cause);

// The indications to the KORB: each reports the network's message and then takes the call on as `next` says.
void L3_US_SetupInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_AlertInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_ProcInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_DiscInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_SetupConf(Call& call, const Message& m, const Transition& next = {});
void L3_US_SetupCompInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_MoreInfoInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_ProgInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_InfoInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_UserInfoInd(Call& call, const Message& m, const Transition& next = {});
void L3_US_RelInd(Call& call, const Message& m, const Transition& next = {});

// These two clear the call after the report.
void L3_US_RejInd(Call& call, const Message& m);
void L3_US_RelConf(Call& call, const Message& m);

// A NOTIFY is not reported.
void L3_US_NotifyInd(const Message& m);

// The failures of GWS_EVT_Q931_ERROR.
void L3_US_SetupConfErr(const Call& call);
void L3_US_RelIndErr(const Call& call);
void L3_US_DlEstErr(const Call& call);
void L3_US_DlFailInd(const Call& call);
void L3_US_StatusIndErr(const Call& call);

}  // namespace gw::isdn::l3
