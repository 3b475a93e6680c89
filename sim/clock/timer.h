#pragma once

#include <optional>

#include "sim/clock/clock.h"

namespace gw::sim::clock {

// A protocol timer on the simulated clock. Its owner asks it in every pass.
class Timer {
public:
    void start(Duration duration) { deadline_ = now() + duration; }
    void stop() { deadline_.reset(); }
    [[nodiscard]] bool running() const { return deadline_.has_value(); }

    // True once for each expiry.
    [[nodiscard]] bool expired() {
        if (!deadline_ || now() < *deadline_) return false;
        stop();
        return true;
    }

private:
    std::optional<Duration> deadline_;
};

}  // namespace gw::sim::clock
