#pragma once

#include <algorithm>

#include "platform/clock.h"

namespace gw::core {

// The end of a probe's wait. It is checked before every frame, so that steady traffic cannot hold a probe.
class Deadline {
public:
    // A time-out of 0 counts as 1 ms.
    explicit Deadline(uint32_t timeout_ms)
        : end_(platform::monotonic() + std::chrono::milliseconds{std::max(timeout_ms, 1U)}) {}

    [[nodiscard]] bool wait_readable(int socket) const {
        const platform::Duration left = end_ - platform::monotonic();
        return left > platform::Duration::zero() && platform::wait_readable(socket, left);
    }

private:
    platform::Duration end_;
};

}  // namespace gw::core
