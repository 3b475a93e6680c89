/*
 * Puts the platform's time calls on the simulated clock, so that their callers run on simulated
 * time.
 */
#include "platform/clock.h"

#include "sim/clock/clock.h"

namespace gw::platform {

Duration monotonic() { return sim::clock::now(); }

void sleep(Duration duration) { sim::clock::sleep(duration); }

std::chrono::nanoseconds real_time(Duration duration) { return sim::clock::real_time(duration); }

timeval time_of_day() {
    // The count is in microseconds: 1,500,000 becomes 1 s and 500,000 us.
    const auto now = sim::clock::time_of_day().count();
    return {static_cast<time_t>(now / 1'000'000), static_cast<suseconds_t>(now % 1'000'000)};
}

bool set_time_of_day(time_t seconds) {
    sim::clock::set_time_of_day(std::chrono::seconds{seconds});
    return true;
}

}  // namespace gw::platform
