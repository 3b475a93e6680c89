#include "platform/clock.h"

#include <thread>

namespace gw::platform {

Duration monotonic() {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void sleep(Duration duration) { std::this_thread::sleep_for(duration); }

std::chrono::nanoseconds real_time(Duration duration) { return duration; }

timeval time_of_day() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return now;
}

bool set_time_of_day(time_t seconds) {
    const timeval now{seconds, 0};
    return settimeofday(&now, nullptr) == 0;
}

}  // namespace gw::platform
