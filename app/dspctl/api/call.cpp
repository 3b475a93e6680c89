#include "app/dspctl/api/call.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace gw::dspctl {

std::atomic<bool> bDctlInitialized_g;

ApiCall::ApiCall(const char* name, DctlRequest caller) : name_(name) {
    if (!bDctlInitialized_g) {
        std::printf("%s: DCTL library not initialized.\n", name_);
        status_ = DCTL_ERR_NOT_INITIALIZED;
        return;
    }
    UT_VxLog(kApiLog, kTrace, "Entered %s\n", name_);
    request_->caller = caller;
}

ApiCall::~ApiCall() {
    if (exit_line_) UT_VxLog(kApiLog, kTrace, "Exiting %s Status = %d\n", name_, status_);
}

void ApiCall::require(bool condition, int error, const char* format, ...) {
    if (!ok() || condition) return;
    status_ = error;

    std::array<char, 152> text{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    UT_ErrorLog(kApiLog, "%s", text.data());
}

void ApiCall::address(uint32_t id, CommandLevel level, VcoreChannel* channel, int error, const char* unknown) {
    require(channel != nullptr, error, unknown, id);
    channel_ = channel;
    request_->id = id;
    request_->level = level;
}

void ApiCall::find_connection(uint32_t id, const char* unknown) {
    address(id, CommandLevel::kConnection, DMGR_GetConnection(id), DCTL_ERR_INVALID_CONNID, unknown);
}

void ApiCall::find_device(uint32_t id, const char* unknown) {
    address(id, CommandLevel::kDevice, DMGR_GetChannel(id, kSupervisorChannel), DCTL_ERR_INVALID_DEVICE_ID, unknown);
}

const SConference* ApiCall::find_conference(uint32_t id, int error, const char* unknown) {
    const SConference* conference = DMGR_GetConfById(id);
    address(id, CommandLevel::kConference, conference != nullptr ? &conference->device->supervisor : nullptr, error,
            unknown);
    return conference;
}

void ApiCall::require_up(const char* text, int error) {
    if (ok()) require(device().state == DeviceState::kUp, error, text, device().id);
}

int ApiCall::run(Handler handler) {
    if (ok()) {
        request_->pfnReqHdlr = std::move(handler);
        status_ = VCORE_ProcessRequest(*channel_, request_);
    }
    const bool wait = status_ == DCTL_ERR_REQUEST_PENDING && request_->caller.pfnReqCompletion == nullptr;
    if (wait) {
        UT_VxLog(kCoreLog, kDebug, "Blocking for req. on Conn: %u, Chnl %d\n", channel_->connection, channel_->id);
        UT_VxLog(kCoreLog, kTrace, "VCORE_ProcessRequest: Before wait CompSem = 0x%" PRIXPTR " ReqID %u\n",
                 request_->semaphore_trace(), request_->caller.ReqId);
    }
    lock_.reset();

    if (wait) {
        request_->CompSem.get_future().wait();
        UT_VxLog(kCoreLog, kDebug, "Request Completed on Chnl (Req Id = %u)\n", request_->caller.ReqId);
        status_ = request_->status;
    }
    return status_;
}

Step refuse(int error, const char* text) {
    UT_ErrorLog(kCoreLog, "%s", text);
    return finish(error);
}

}  // namespace gw::dspctl
