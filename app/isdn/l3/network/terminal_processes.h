// The per-terminal processes of a call that is offered to the bus (Q.931 5.2.5.2, and the SDL of annex A).
//
// Each terminal that answers the broadcast SETUP gets a process, known by the B channel and its TEI, which takes that
// terminal's further messages and runs its timers. The call's control block is the global process (offered_call.h).
// Requests go from it to the processes, and indications back, through two queues that the layer-3 pass serves. A
// process ends when its terminal has been released or chosen; it may outlive the call.
#pragma once

#include "app/isdn/l3/calls.h"
#include "app/isdn/l3/state_table.h"

namespace gw::isdn::l3 {

// The first four name the terminal's first answer.
enum class Request : uint8_t {
    kAlerting,
    kConnect,
    kCallProceeding,
    kSetupAck,
    kEnd,
    kRelease,
    kInformation,
    kDataLinkEvent = 8,
};

enum class Indication : uint8_t { kAlerting, kConnect, kCallProceeding, kLeaving, kInformation, kProgress, kEnded };

void L3_InitSubProcesses();

// Does nothing when the terminal has a process or the B channel has no free record. A request for a terminal without
// a process is dropped.
void L3_CreateProcess(const Call& call, uint8_t tei);
[[nodiscard]] bool L3_TEIHasIndividualProcess(const Call& call, uint8_t tei);
[[nodiscard]] bool L3_OtherCESAvailableToProceed(const Call& call);  // any process is left

// A request without a message, or with one.
void L3_SendToSubProcess(const Call& call, Request request, uint8_t tei);
void L3_SendMsgToSubProcess(const Call& call, const Message& message, Request request, uint8_t tei);
void L3_ReleaseAllSubProcess(const Call& call);
void L3_ReleaseAllSubProcessExceptPSCES(const Call& call, uint8_t chosen_tei);
void L3_SendInfoAllSubProcess(const Call& call, const Message& information, States in_states);

// A message, a timer's expiry and the release or removal of the data link, for the terminal's process if it has one.
void L3_NT_SubProcMessageProcess(Call& call, const Message& message);
void L3_NT_IndProcTimeOutProcess(Call& call, uint8_t tei, TimerId id, Run run);
void L3_NT_SubProcDataLinkLost(Call& call, uint8_t tei);

// Each serves the oldest entry of its queue; false when there was none.
bool serve_request();
bool serve_indication();

}  // namespace gw::isdn::l3
