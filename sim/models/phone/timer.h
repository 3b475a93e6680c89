#pragma once

#include <optional>

#include "sim/clock/clock.h"

namespace gw::sim::phone {

// A protocol timer on the simulated clock. Its owner asks it in every pass.
class Timer {
public:
    void start(clock::Duration duration) { deadline_ = clock::now() + duration; }
    void stop() { deadline_.reset(); }
    [[nodiscard]] bool running() const { return deadline_.has_value(); }

    // True once for each expiry.
    [[nodiscard]] bool expired() {
        if (!deadline_ || clock::now() < *deadline_) return false;
        stop();
        return true;
    }

private:
    std::optional<clock::Duration> deadline_;
};

}  // namespace gw::sim::phone
