#include "sim/clock/clock.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace gw::sim::clock {
namespace {

using std::chrono::duration_cast;
using std::chrono::steady_clock;

// A board has been up for a little while when its firmware starts.
constexpr Duration kUptimeAtStart = std::chrono::seconds{5};

// How the clock runs from one change of speed to the next.
struct Pace {
    steady_clock::time_point since;
    Duration start;
    unsigned speed;

    [[nodiscard]] Duration at(steady_clock::time_point real) const {
        return start + duration_cast<Duration>((real - since) * speed);
    }
};

struct Clock {
    // Earlier paces are kept, so that reading the clock needs no lock.
    std::list<Pace> paces{{steady_clock::now(), kUptimeAtStart, 1}};
    std::atomic<const Pace*> pace{&paces.back()};
    std::atomic<Duration> epoch_offset{duration_cast<Duration>(std::chrono::system_clock::now().time_since_epoch()) -
                                       kUptimeAtStart};

    std::atomic<bool> frozen{false};
    std::atomic<Duration> frozen_now{};
    std::mutex mutex;
    std::condition_variable advanced;
    std::thread::id owner;
};

// Never destroyed: threads are still asleep on it when the process ends.
Clock& the_clock() {
    static Clock& instance = *new Clock;
    return instance;
}

}  // namespace

void set_speed(unsigned speed) {
    Clock& clock = the_clock();
    const std::lock_guard lock{clock.mutex};
    const auto real = steady_clock::now();
    clock.paces.push_back({real, clock.paces.back().at(real), speed});
    clock.pace = &clock.paces.back();
}

unsigned speed() { return the_clock().pace.load()->speed; }

Duration now() {
    const Clock& clock = the_clock();
    if (clock.frozen) return clock.frozen_now;
    const Pace& pace = *clock.pace;
    return pace.at(steady_clock::now());
}

std::chrono::nanoseconds real_time(Duration duration) { return std::chrono::nanoseconds{duration} / speed(); }

void sleep(Duration duration) {
    Clock& clock = the_clock();
    if (!clock.frozen) return std::this_thread::sleep_for(real_time(duration));
    if (std::this_thread::get_id() == clock.owner) return advance(duration);

    std::unique_lock lock{clock.mutex};
    clock.advanced.wait(lock, [end = now() + duration] { return now() >= end; });
}

Duration time_of_day() { return now() + the_clock().epoch_offset.load(); }

void set_time_of_day(Duration since_epoch) { the_clock().epoch_offset = since_epoch - now(); }

void freeze() {
    Clock& clock = the_clock();
    if (clock.frozen) return;
    // On a whole second, so that what a test sees does not depend on when it started.
    clock.frozen_now = std::chrono::ceil<std::chrono::seconds>(now() + Duration{1});
    clock.owner = std::this_thread::get_id();
    clock.frozen = true;
}

void advance(Duration duration) {
    Clock& clock = the_clock();
    const std::lock_guard lock{clock.mutex};
    clock.frozen_now = clock.frozen_now.load() + duration;
    clock.advanced.notify_all();
}

}  // namespace gw::sim::clock
