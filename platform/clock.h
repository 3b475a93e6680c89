// The board's clocks. The firmware reads time and sleeps through these calls alone, because a simulated board's
// time runs at a rate of its own.
#pragma once

#include <poll.h>
#include <sys/time.h>

#include <chrono>
#include <span>

namespace gw::platform {

using Duration = std::chrono::microseconds;

// Time since an arbitrary start. Never set and never runs backwards: every time-out is measured on it.
[[nodiscard]] Duration monotonic();

void sleep(Duration duration);

// What to hand to a wait of Linux (a socket time-out, a condition variable) so that it lasts `duration`.
[[nodiscard]] std::chrono::nanoseconds real_time(Duration duration);

[[nodiscard]] timeval time_of_day();
[[nodiscard]] bool set_time_of_day(time_t seconds);

// poll(2) with a time-out on the board's clock.
inline int poll(std::span<pollfd> descriptors, Duration timeout) {
    const auto nanoseconds = real_time(timeout < Duration::zero() ? Duration::zero() : timeout).count();
    const timespec limit{static_cast<time_t>(nanoseconds / 1'000'000'000),
                         static_cast<long>(nanoseconds % 1'000'000'000)};
    return ::ppoll(descriptors.data(), descriptors.size(), &limit, nullptr);
}

// True when a read would not block: data, end of stream or an error.
[[nodiscard]] inline bool wait_readable(int fd, Duration timeout) {
    pollfd wanted{fd, POLLIN, 0};
    return poll({&wanted, 1}, timeout) > 0;
}

}  // namespace gw::platform
