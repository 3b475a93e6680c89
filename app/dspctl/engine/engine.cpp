#include "app/dspctl/engine/engine.h"

#include <algorithm>
#include <cinttypes>
#include <mutex>

#include "app/dspctl/devices/manager.h"
#include "app/dspctl/engine/answer_check.h"
#include "app/dspctl/engine/statistics.h"
#include "app/dspctl/hooks.h"
#include "app/dspctl/log.h"

namespace gw::dspctl {
namespace {

using Request = std::shared_ptr<VcoreRequest>;

constexpr uint16_t kTimeoutMessage = 0xFFFF;

std::mutex engine_mutex;
uintptr_t last_timer_ticket = 0;

// What the holder of the lock has to do before it lets go.
struct Agenda {
    std::vector<VcoreChannel*> channels_to_launch;  // their front request may be new
    std::vector<std::function<void()>> calls;
};
Agenda& agenda = *new Agenda;  // never destroyed: the receive thread still runs while the program exits

void VCORE_RespTimeoutHdlr(uintptr_t ticket);

// ---- A channel's timer and sequence number

// The ticket ties a time-out to this wait: one that has already left the timer list cannot hit the next.
void start_timer(VcoreChannel& channel, uint32_t seconds) {
    if (++last_timer_ticket == 0) ++last_timer_ticket;
    channel.timer_ticket = last_timer_ticket;
    UT_StartTimer(*channel.response_timer, seconds, VCORE_RespTimeoutHdlr, channel.timer_ticket);
}

void stop_timer(VcoreChannel& channel) {
    if (std::exchange(channel.timer_ticket, 0) != 0) UT_StopTimer(*channel.response_timer);
}

// From here on an answer to the last message is a stale one.
void advance_sequence(VcoreChannel& channel) { channel.sequence = channel.sequence == 255 ? 1 : channel.sequence + 1; }

// ---- Queues

Request front_request(const VcoreChannel& channel) {
    return UT_IsListEmpty(channel.requests) ? nullptr : UT_GetFrontNode(channel.requests);
}

// The front request, unless that only holds its place here.
Request running_request(const VcoreChannel& channel) {
    Request request = front_request(channel);
    return request && &request->channel() == &channel ? request : nullptr;
}

void dequeue(VcoreChannel* channel, const Request& request) {
    if (channel == nullptr) return;
    UT_RemoveNode(channel->requests, request);
    if (!UT_IsListEmpty(channel->requests)) agenda.channels_to_launch.push_back(channel);
}

// Two requests that each hold a channel and queue on the other's would both wait for ever.
bool would_deadlock(const Request& request, const VcoreChannel& wanted) {
    for (Request holder = front_request(wanted); holder;) {
        if (holder == request) return true;
        if (holder->visited == nullptr || holder->launched) return false;
        Request next = front_request(*holder->visited);
        if (next == holder) return false;
        holder = std::move(next);
    }
    return false;
}

void report(VcoreRequest& request) {
    if (const auto callback = request.caller.pfnReqCompletion) {
        callback(request.id, request.level, request.status, request.response, request.caller.ReqId);
    } else {
        UT_VxLog(kCoreLog, kTrace, "VCORE_ProcessRequest: Before wakeup CompSem = 0x%" PRIXPTR " ReqID %u\n",
                 request.semaphore_trace(), request.caller.ReqId);
        request.CompSem.set_value();
    }
}

void VCORE_DoReqCompletion(const Request& request, int status) {
    UT_VxLog(kCoreLog, kTrace, "VCORE_DoReqCompletion ENTRY Conn %u,Req %p,Launch 1 ReqID %u\n", request->id,
             static_cast<void*>(request.get()), request->caller.ReqId);
    if (!std::holds_alternative<std::monostate>(request->awaited)) {
        stop_timer(request->channel());
        advance_sequence(request->channel());
        request->awaited = {};
    }
    dequeue(std::exchange(request->visited, nullptr), request);
    dequeue(std::exchange(request->home, nullptr), request);
    --dctl_stat.dctl_frames_queued;
    ++dctl_stat.dctl_frames_completed;

    request->status = status;
    request->ended = true;
    if (request->on_end) request->on_end(status);
    if (request->submitted) after_unlock([request] { report(*request); });
}

// ---- Steps. Each gives the step that follows at once, or nothing when the request now waits or has ended.

Step call(const Handler& handler, VcoreRequest& request, int status, const GtlMsg& answer = {}) {
    request.status = status;
    request.answer = answer;
    Step next = handler ? handler(request) : finish(status);
    request.answer = {};
    return next;
}

int write(uint32_t device, const GtlMsg& message) {
    VCORE_DumpGTLMsg(message, TraceDirection::kSent);
    ++dctl_stat.api_frames_sent;
    return GTL_Write(device, message);
}

// The message leaves after the lock has been released, which a quick answer would otherwise find taken. A write that
// fails has been logged, and is no different from a message that is lost.
void VCORE_SendMSPReq(VcoreChannel& channel, step::Send& send) {
    send.body[(send.msg_id & kHostLayout) != 0 ? 1 : 0] = channel.sequence;
    start_timer(channel, stDCTLConfig_g.response_timeout_seconds);
    after_unlock([device = channel.device->id, id = channel.id, msg_id = send.msg_id, body = send.body] {
        static_cast<void>(write(device, make_message(msg_id, id, body)));
    });
}

std::optional<Step> perform(const Request& request, step::Finish& end) {
    VCORE_DoReqCompletion(request, end.status);
    return std::nullopt;
}

std::optional<Step> perform(const Request& request, step::Send& send) {
    if (send.body.empty()) return call(send.otherwise, *request, DCTL_ERR_INVALID_PARAM);
    if (!request->channel().on_dsp) return call(send.otherwise, *request, DCTL_ERR_INVALID_OPERATION);
    VCORE_SendMSPReq(request->channel(), send);
    request->awaited = std::move(send);
    return std::nullopt;
}

std::optional<Step> perform(const Request& request, step::Listen& listening) {
    start_timer(request->channel(), listening.seconds);
    request->awaited = std::move(listening);
    return std::nullopt;
}

std::optional<Step> perform(const Request& request, step::Visit& visiting) {
    VcoreChannel& target = *visiting.channel;
    if (target.destructions != 0) return finish(DCTL_ERR_CONN_DESTROYING);
    if (visiting.for_good) {
        dequeue(std::exchange(request->home, &target), request);
    } else if (would_deadlock(request, target)) {
        return finish(DCTL_ERR_INVALID_OPERATION);
    } else {
        request->visited = &target;
    }
    request->pfnReqHdlr = std::move(visiting.then);
    request->launched = false;
    UT_AddToTail(target.requests, request);
    agenda.channels_to_launch.push_back(&target);
    return std::nullopt;
}

std::optional<Step> perform(const Request& request, step::Leave& leaving) {
    dequeue(std::exchange(request->visited, nullptr), request);
    return call(leaving.then, *request, 0);
}

void run(const Request& request, Step first) {
    for (std::optional<Step> next = std::move(first); next;) {
        Step current = std::move(*next);
        next = std::visit([&](auto& what) { return perform(request, what); }, current);
    }
}

void launch_front(VcoreChannel& channel) {
    const Request request = running_request(channel);
    if (!request || request->launched) return;
    UT_VxLog(kCoreLog, kTrace, "Launching ReqId = %u\n", request->caller.ReqId);
    request->launched = true;
    run(request, call(request->pfnReqHdlr, *request, 0));
}

// Ends the request's wait.
void resume(const Request& request, int status, const GtlMsg& message = {}) {
    stop_timer(request->channel());
    const auto awaited = std::exchange(request->awaited, {});
    if (const auto* send = std::get_if<step::Send>(&awaited)) {
        run(request, call(status == 0 ? send->then : send->otherwise, *request, status, message));
    } else if (const auto* listening = std::get_if<step::Listen>(&awaited)) {
        run(request, call(listening->then, *request, status, message));
    }
}

// ---- What comes from the DSP and from the timer

VcoreChannel* addressed_channel(uint32_t device_id, uint16_t id) {
    if (VcoreChannel* channel = DMGR_GetChannel(device_id, id)) return channel;
    SDevice* device = DMGR_GetDevice(device_id);
    const bool in_boot_loader =
        device != nullptr && device->state != DeviceState::kUp && device->state != DeviceState::kClosing;
    return in_boot_loader && id == kBootChannel ? &device->supervisor : nullptr;
}

void take_answer(VcoreChannel& channel, const GtlMsg& answer, uint8_t index) {
    if (index != 0 && index != channel.sequence) {
        UT_VxLog(kCoreLog, kWarning, "Exit VCORE_ProcessResposne Retransmitted response %d %d for Chnl %d\n",
                 channel.sequence, index, channel.id);
        return;
    }
    advance_sequence(channel);

    const Request request = running_request(channel);
    const auto* send = request ? std::get_if<step::Send>(&request->awaited) : nullptr;
    if (send == nullptr) {
        UT_VxLog(kCoreLog, kWarning, "VCORE_ProcessResposne: Request not found for Chnl %d\n", channel.id);
        return;
    }
    resume(request, VCORE_CheckStatusMulti(make_message(send->msg_id, channel.id, send->body), answer), answer);
}

VcoreChannel* channel_with_ticket(uintptr_t ticket) {
    for (const auto& device : DMGR_GetDevices()) {
        if (device->supervisor.timer_ticket == ticket) return &device->supervisor;
        for (const auto& channel : device->connections) {
            if (channel->timer_ticket == ticket) return channel.get();
        }
    }
    return nullptr;
}

void VCORE_RespTimeoutHdlr(uintptr_t ticket) {
    uint32_t device = 0;
    GtlMsg timeout{kTimeoutMessage, kTimeoutMessage, 0, kTimeoutMessage};
    {
        const EngineLock lock;
        VcoreChannel* channel = channel_with_ticket(ticket);
        if (channel == nullptr) return;
        device = channel->device->id;
        timeout.param2 = channel->id;

        const Request request = running_request(*channel);
        if (std::holds_alternative<step::Send>(request->awaited)) {
            UT_ErrorLog(kCoreLog, "TIMEOUT: Request on Conn %u Chnl %d\n", channel->connection, channel->id);
            advance_sequence(*channel);
        }
        resume(request, DCTL_ERR_TIMEOUT);
    }
    static_cast<void>(vp_gtlReadCB(device, timeout));
}

}  // namespace

EngineLock::EngineLock() { engine_mutex.lock(); }

EngineLock::~EngineLock() {
    while (!agenda.channels_to_launch.empty()) {
        VcoreChannel& channel = *agenda.channels_to_launch.front();
        agenda.channels_to_launch.erase(agenda.channels_to_launch.begin());
        launch_front(channel);
    }
    const auto calls = std::exchange(agenda.calls, {});
    engine_mutex.unlock();
    for (const auto& each : calls) each();
}

void after_unlock(std::function<void()> call) { agenda.calls.push_back(std::move(call)); }

int VCORE_ProcessRequest(VcoreChannel& channel, const Request& request) {
    // A handler is a callable object, so the hash of its type stands for its address: the same for every request of
    // the same handler.
    UT_VxLog(kCoreLog, kTrace, "Entered VCORE_ProcessRequest (pfnReqHdlr = 0x%zx,Conn = 0x%X, Chnl = 0x%X ReqID %u)\n",
             request->pfnReqHdlr.target_type().hash_code(), channel.connection, channel.id, request->caller.ReqId);
    if (channel.destructions != 0 && !request->destroys) return DCTL_ERR_CONN_DESTROYING;
    if (request->caller.pfnReqCompletion == nullptr) {
        UT_VxLog(kCoreLog, kTrace, "VCORE_ProcessRequest: CompSem = 0x%" PRIXPTR "\n", request->semaphore_trace());
    }

    request->home = &channel;
    UT_AddToTail(channel.requests, request);
    ++dctl_stat.dctl_frames_queued;
    launch_front(channel);

    request->submitted = !request->ended;
    const int status = request->ended ? request->status : DCTL_ERR_REQUEST_PENDING;
    UT_VxLog(kCoreLog, kTrace, "Exiting VCORE_ProcessRequest, Status = %d\n", status);
    return status;
}

int VCORE_SendIndToMsp(VcoreChannel& channel, uint16_t msg_id, Bytes body) {
    return channel.on_dsp ? write(channel.device->id, make_message(msg_id, channel.id, body))
                          : DCTL_ERR_INVALID_OPERATION;
}

bool listens_for(VcoreChannel& channel, Function indication) {
    const Request request = running_request(channel);
    const auto* listening = request ? std::get_if<step::Listen>(&request->awaited) : nullptr;
    return listening != nullptr &&
           std::count(listening->indications.begin(), listening->indications.end(), indication) != 0;
}

void VCORE_RecPlayTerminator(VcoreChannel& channel) {
    if (listens_for(channel, Function::kSpeechData) || listens_for(channel, Function::kFlowControl)) {
        resume(running_request(channel), DCTL_IND_STOP_REC_PLAY);
    }
}

void VCORE_CloseChnl(VcoreChannel& channel) {
    while (const Request request = front_request(channel)) VCORE_DoReqCompletion(request, DCTL_ERR_CONN_DESTROYING);
    std::erase(agenda.channels_to_launch, &channel);
    if (!channel.is_supervisor()) DMGR_RemoveChnl(channel);
}

void close_channels(SDevice& device) {
    while (!device.connections.empty()) {
        VcoreChannel& channel = *device.connections.back();
        UT_VxLog(kApiLog, kTrace, "DCTL_CloseDevice(%u) Closing channel at index %u", device.id, channel.id);
        VCORE_CloseChnl(channel);
    }
    VCORE_CloseChnl(device.supervisor);
}

void VCORE_ProcessResponse(uint32_t device, const GtlMsg& message) {
    UT_VxLog(kCoreLog, kTrace, "Entered VCORE_ProcessResposne on Device %u\n", device);
    const auto command = first_command(message);
    if (!command || vp_gtlReadCB(device, message)) return;

    const EngineLock lock;
    VcoreChannel* channel = addressed_channel(device, message.param2);
    if (channel == nullptr) {
        UT_ErrorLog(kCoreLog, "Exit VCORE_ProcessResposne->Chnl not found Dev=%u,Ch=%u\n", device, message.param2);
        return;
    }
    if (command->cmdtype != MSP_TYPE_IND && command->cmdtype != MSP_TYPE_IND_TO_MSP) {
        take_answer(*channel, message, command->index);
    } else if (listens_for(*channel, Function{command->function})) {
        resume(running_request(*channel), 0, message);
    }
    UT_VxLog(kCoreLog, kTrace, "Exit VCORE_ProcessResposne -> Processing Done\n");
}

}  // namespace gw::dspctl
