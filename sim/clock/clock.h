// The one clock of a simulated board and its models. It runs at a multiple of real time, or a test steps it.
#pragma once

#include <chrono>

namespace gw::sim::clock {

using Duration = std::chrono::microseconds;

// Once other threads run, the speed may only be raised. A wait that has begun keeps its length.
void set_speed(unsigned speed);
[[nodiscard]] unsigned speed();

[[nodiscard]] Duration now();
void sleep(Duration duration);
[[nodiscard]] std::chrono::nanoseconds real_time(Duration duration);

// Since the epoch. Setting it moves an offset; the host's clock is never touched.
[[nodiscard]] Duration time_of_day();
void set_time_of_day(Duration since_epoch);

// Stops the clock and gives it to the calling thread: from now on time moves only by advance() and by that thread's
// own sleeps, which return at once. Other threads sleep until time has been moved far enough.
void freeze();
void advance(Duration duration);

}  // namespace gw::sim::clock
