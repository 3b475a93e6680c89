#include "app/dspctl/api/receive.h"

#include "app/dspctl/api/call.h"
#include "app/dspctl/api/fax.h"
#include "app/dspctl/engine/indications.h"
#include "app/dspctl/engine/statistics.h"
#include "app/dspctl/hooks.h"

namespace gw::dspctl {
namespace {

DctlEventCallback pfnEventCallback_g = nullptr;  // under the engine's lock

DctlEventCallback callback_for(const VcoreChannel& channel) {
    if (channel.callback != nullptr) return channel.callback;
    if (channel.device->supervisor.callback != nullptr) return channel.device->supervisor.callback;
    return pfnEventCallback_g;
}

// The application hears of the end of an automatic switch instead of the tone that started it.
void VCORE_NotifyT38Switchover(uint32_t connection, CommandLevel, int status, Bytes, uint32_t reason) {
    UT_VxLog(kCoreLog, kTrace, "VCORE_NotifyT38Switchover Entry Conn = %u\n", connection);
    DctlEventCallback callback = nullptr;
    if (const EngineLock lock; const VcoreChannel* channel = DMGR_GetConnection(connection)) {
        callback = callback_for(*channel);
    } else {
        UT_ErrorLog(kCoreLog, "Errors while notifying swithover to user\n");
    }
    if (callback != nullptr) {
        UT_VxLog(kCoreLog, kTrace, "VCORE_NotifyT38Switchover Calling event CB Code = %u\n", DCTL_T38_SWITCH_EVENT);
        callback(DCTL_T38_SWITCH_EVENT, T38SwitchEvent{connection, status, reason});
    }
    UT_VxLog(kCoreLog, kTrace, "VCORE_NotifyT38Switchover Exit\n");
}

void VCORE_SendProcessFaxEvent(VcoreChannel& channel, FaxSwitchReason reason) {
    const auto request = std::make_shared<VcoreRequest>();
    request->id = channel.connection;
    request->caller = {reason, VCORE_NotifyT38Switchover};
    request->pfnReqHdlr = [](VcoreRequest& running) { return VCORE_SwitchToT38(running, std::nullopt); };

    // A connection that cannot be switched at all, such as a participant, just stays as it is.
    static_cast<void>(VCORE_ProcessRequest(channel, request));
}

bool starts_fax_switch(VcoreChannel& channel, const MspCommandView& command) {
    const SVoIPChnlParams* voip = channel.voip();
    if (voip == nullptr || !voip->automatic_switch) return false;
    const auto reason = fax_switch_reason(command, voip->switch_reasons);
    if (reason) VCORE_SendProcessFaxEvent(channel, *reason);
    return reason.has_value();
}

// What is needed of a channel once the lock has been released.
struct Recipient {
    EventSource source;
    DctlEventCallback callback;
    bool request_listens;
};

// Nothing when the channel is unknown, or when the indication has gone into a switch to T.38.
std::optional<Recipient> route(uint32_t device, uint16_t id, const MspCommandView& command) {
    if (Function{command.function} == Function::kIndication0000) {
        id = command.parameter(2).value_or(0);
        if (id == kWholeDevice) id = kSupervisorChannel;
    }
    const EngineLock lock;
    VcoreChannel* channel = DMGR_GetChannel(device, id);
    if (channel == nullptr || starts_fax_switch(*channel, command)) return std::nullopt;
    return Recipient{{device, channel->connection, channel->is_supervisor()},
                     callback_for(*channel),
                     command.cmdtype == MSP_TYPE_IND && listens_for(*channel, Function{command.function})};
}

bool carries_speech(Function function) {
    return function == Function::kSpeechData || function == Function::kLastSpeechData ||
           function == Function::kFlowControl;
}

void VCORE_ProcessEvent(uint32_t device, const GtlMsg& message, const MspCommandView& command) {
    UT_VxLog(kCoreLog, kTrace, "VCORE_ProcessEvent Entry Dev = %u\n", device);
    if (command.cmdtype == MSP_TYPE_ALERT) static_cast<void>(vp_gtlReadCB(device, message));

    const auto recipient = route(device, message.param2, command);
    if (!recipient) return;
    if (recipient->request_listens) VCORE_ProcessResponse(device, message);

    const Function function{command.function};
    if (function == Function::kLinkReport) {
        Check_Link_Staus(command.parameter(0).value_or(0) != 0 ? 1 : 0);
    } else if (!carries_speech(function) && recipient->callback != nullptr) {
        const Event event = decode_indication(message, command, recipient->source);
        UT_VxLog(kCoreLog, kTrace, "VCORE_ProcessEvent Calling event CB Code = %u\n", event.code);
        recipient->callback(event.code, event.data);
    }
    UT_VxLog(kCoreLog, kTrace, "VCORE_ProcessEvent Exit\n");
}

bool is_event(const MspCommandView& command) {
    if (command.cmdclass == MSP_CLASS_DIAGNOSTICS || command.cmdclass == MSP_CLASS_BOOT) return false;
    return command.cmdtype == MSP_TYPE_IND || command.cmdtype == MSP_TYPE_ALERT;
}

}  // namespace

void VCORE_GTLReadCallback(uint32_t device, const GtlMsg& message) {
    UT_VxLog(kCoreLog, kTrace, "Enetred VCORE_GTLReadCallback DevId = %u pstMsg = %p\n", device,
             static_cast<const void*>(&message));
    const auto command = first_command(message);
    if (!command) {
        UT_ErrorLog(kCoreLog, "Exit VCORE_GTLReadCallback pstMsg is NULL\n");
        return;
    }
    VCORE_DumpGTLMsg(message, TraceDirection::kReceived);
    if ((message.msg_id & kCommandChannel) == 0) {
        UT_ErrorLog(kCoreLog, "Invalid Message from GTL -> msg_id = 0x%X\n", message.msg_id);
        ++dctl_stat.api_error_frames_received;
        return;
    }

    ++dctl_stat.api_frames_received;
    if (is_event(*command)) {
        VCORE_ProcessEvent(device, message, *command);
    } else {
        VCORE_ProcessResponse(device, message);
    }
    UT_VxLog(kCoreLog, kTrace, "Exit VCORE_GTLReadCallback\n");
}

void VCORE_Close() { pfnEventCallback_g = nullptr; }

int DCTL_RegisterEventCallback(uint32_t id, EventLevel level, DctlEventCallback callback) {
    ApiCall call{"DCTL_RegisterEventCallback"};
    if (level == EventLevel::kConnection) call.find_connection(id, "Invalid Conn id %u\n");
    if (level == EventLevel::kDevice) call.find_device(id);
    if (!call.ok()) return call.status();

    if (level == EventLevel::kConnection || level == EventLevel::kDevice) call.channel().callback = callback;
    if (level == EventLevel::kGlobal) pfnEventCallback_g = callback;
    return 0;
}

}  // namespace gw::dspctl
