#include "app/isdn/l3/call_lookup.h"

#include <algorithm>

#include "app/callctl/nms/line_control.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l3/error_answers.h"
#include "app/isdn/l3/network/terminal_processes.h"
#include "app/isdn/l3/trace.h"

namespace gw::isdn::l3 {
namespace {

bool L3_CheckDirection(Flow flow, bool flag) { return flag == (flow != Flow::kIncoming); }

bool L3_IsCorrectCallReference(const Call& call, const Received& message) {
    return call.call_reference == message.call_reference && L3_CheckDirection(call.flow, message.flag);
}

bool L3_IsProperCr(const Call& call, const Received& message) {
    const bool network = !COM_IS_T_Interface(message.line);
    if (network && belongs_to_process(call, message)) return true;
    if (!L3_IsCorrectCallReference(call, message)) return false;
    return (network && message.flag && call.setup_was_broadcast) || call.tei == message.tei;
}

Call* L3_GetLineNumberFromMB(const Received& message) {
    for (Call& call : calls_of_line(message.line)) {
        if (L3_IsProperCr(call, message)) return &call;
    }
    return nullptr;
}

bool L3_InvalidCrValue(const Received& setup) {
    const auto calls = calls_of_line(setup.line);
    return std::any_of(calls.begin(), calls.end(),
                       [&](const Call& call) { return L3_IsCorrectCallReference(call, setup); });
}

// Each terminal has call references of its own, and those of the board's calls are others again (4.3).
bool repeats_setup_of(const Call& call, const Received& setup) {
    return L3_IsCorrectCallReference(call, setup) && call.tei == setup.tei;
}

bool L3_NT_CheckInvalidCrAndTei(const Received& setup) {
    const auto calls = calls_of_line(setup.line);
    return repeats_setup_of(calls[0], setup) || repeats_setup_of(calls[1], setup);
}

Call* refuse(const Received& setup, Cause cause) {
    L3_SendReleaseCompleteMessage(setup, cause);
    return nullptr;
}

// The block of the B channel that a SETUP asks for, idle or not.
Call* select_channel(const Received& setup, Channel channel, Cause when_both_are_busy) {
    if (channel == Channel::kNone) return refuse(setup, Cause::kNoChannelAvailable);
    if (channel == Channel::kAny) channel = L3_FindAvailableChannel(setup.line);
    if (channel == Channel::kNone) return refuse(setup, when_both_are_busy);

    const uint8_t bch = L3_GetIDFromBchAndLineNum(setup.line, channel);
    if (callctl::g_oBlkChannel[bch] == callctl::BlockState::kBlocked) return refuse(setup, Cause::kNoChannelAvailable);
    return &L3_GetControlBoxWithId(bch);
}

Call* take_setup_as_user(const Received& setup) {
    if (setup.flag) {
        L3_ConsoleOutErrorMessage(setup);
        return nullptr;
    }
    const auto channel = find_channel(setup);
    if (!channel) return refuse(setup, Cause::kMandatoryIeMissing);
    Call* const call = select_channel(setup, *channel, Cause::kMandatoryIeMissing);
    if (call == nullptr) return nullptr;

    if (!call->idle() || L3_InvalidCrValue(setup)) {
        L3_ConsoleOutErrorMessage(setup);
        if (call->call_reference != setup.call_reference) L3_SendL2StatusMsg(*call, setup, setup.call_reference);
        return nullptr;
    }
    call->call_reference = setup.call_reference;
    return call;
}

Call* take_setup_as_network(const Received& setup) {
    if (setup.flag) {
        L3_SendL2StatusMsg(calls_of_line(setup.line)[0], setup, kGlobalCallReference);
        return nullptr;
    }
    const Channel channel = find_channel(setup).value_or(Channel::kAny);
    Call* const call = select_channel(setup, channel, Cause::kRequestedChannelNotAvailable);
    if (call == nullptr) return nullptr;

    if (!call->idle()) return repeats_setup_of(*call, setup) ? call : refuse(setup, Cause::kNoChannelAvailable);
    if (L3_NT_CheckInvalidCrAndTei(setup)) return nullptr;  // a repetition
    call->call_reference = setup.call_reference;
    return call;
}

}  // namespace

Call* L3_TE_L2MsgPreprocessing(const Received& message) {
    if (message.type == MessageType::SETUP) return take_setup_as_user(message);

    Call* const call = L3_GetLineNumberFromMB(message);
    if (call == nullptr) {
        L3_ConsoleOutErrorMessage(message);
        L3_InvalidCrReceivedProc(message);
    }
    return call;
}

Call* L3_NT_L2MessagePreProcessing(const Received& message) {
    if (message.type == MessageType::SETUP) return take_setup_as_network(message);

    Call* const call = L3_GetLineNumberFromMB(message);
    if (call == nullptr) L3_InvalidCrReceivedProc(message);
    return call;
}

bool belongs_to_process(const Call& call, const Received& message) {
    return message.flag && message.call_reference == call.broadcast_call_reference &&
           L3_TEIHasIndividualProcess(call, message.tei);
}

}  // namespace gw::isdn::l3
