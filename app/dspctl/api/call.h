// The frame that the API's operations share: check, find the target, queue a request, wait for it.
#pragma once

#include <atomic>

#include "app/dspctl/devices/manager.h"
#include "app/dspctl/engine/engine.h"
#include "app/dspctl/log.h"

namespace gw::dspctl {

extern std::atomic<bool> bDctlInitialized_g;

// One call of an operation. It holds the engine's lock until its request is queued. The first check that fails is
// logged and fixes the result; what follows then does nothing, so an operation lists its checks and ends with run().
class ApiCall {
public:
    explicit ApiCall(const char* name, DctlRequest caller = {});
    ~ApiCall();

    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;

    [[nodiscard]] bool ok() const { return status_ == 0; }
    [[nodiscard]] int status() const { return status_; }

    [[gnu::format(printf, 4, 5)]] void require(bool condition, int error, const char* format, ...);

    // For an operation that logs an exit line of its own, or none.
    void without_exit_line() { exit_line_ = false; }

    // These choose the channel that will run the request. A text may print the id.
    void find_connection(uint32_t id, const char* unknown);
    void find_device(uint32_t id, const char* unknown = "Invalid device id\n");
    const SConference* find_conference(uint32_t id, int error, const char* unknown);
    void require_up(const char* text, int error = DCTL_ERR_DEVICE_NOT_UP);

    // Only after a find, while ok().
    [[nodiscard]] VcoreChannel& channel() const { return *channel_; }
    [[nodiscard]] SDevice& device() const { return *channel_->device; }

    // Before run(), to fill in what is unusual; afterwards, for the response of a synchronous call.
    [[nodiscard]] VcoreRequest& request() const { return *request_; }

    // Releases the lock and gives the operation's result.
    [[nodiscard]] int run(Handler handler);

private:
    void address(uint32_t id, CommandLevel level, VcoreChannel* channel, int error, const char* unknown);

    const char* name_;
    std::shared_ptr<VcoreRequest> request_ = std::make_shared<VcoreRequest>();
    std::optional<EngineLock> lock_{std::in_place};
    VcoreChannel* channel_ = nullptr;
    int status_ = 0;
    bool exit_line_ = true;
};

// For a handler: logs why it ends the request.
[[nodiscard]] Step refuse(int error, const char* text);

}  // namespace gw::dspctl
