// Locks, time, timers, threads and semaphores.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "kmod/kernel/kernel.h"
#include "sim/clock/clock.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/machine.h"

// `due` is empty while the timer is idle, and is guarded by timers_mutex.
struct gwk_timer {
    void (*expired)();
    std::optional<uint32_t> due;
};

struct gwk_thread {
    std::shared_future<int> id;
    std::thread thread;
};

struct gwk_semaphore {
    std::mutex mutex;
    std::condition_variable raised;
    unsigned count = 0;
};

namespace {

namespace sim_clock = gw::sim::clock;

// A kernel's spinlock: one locked instruction to take it, a plain store to give it back. No holder sleeps, so a
// waiter only yields its turn.
class SpinLock {
public:
    // Waiters only read until the lock looks free, then try the exchange again. Its acquire pairs
    // with the release in unlock(), so the new holder sees what the last one wrote.
    void lock() {
        while (held_.exchange(true, std::memory_order_acquire)) {
            while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

SpinLock locks[2];
// Counts the spinlocks this thread holds, for might_sleep().
thread_local int locks_held = 0;

std::mutex running_mutex;  // held while a timer's callback runs
// Separate from running_mutex, so that a callback can start a timer, its own included.
std::mutex timers_mutex;
// A list, because callers hold pointers to its elements, which must stay put as others come and
// go.
std::list<gwk_timer> timers;

// The signed difference survives the wrap of the counter: at 0xFFFFFFFB a timer due at 5 gives -10
// and waits. A delay must therefore stay below 2^31 jiffies. Clearing `due` before the callback
// makes the timer fire once, and keeps a restart made by the callback.
bool take_if_due(gwk_timer& timer) {
    const std::lock_guard lock{timers_mutex};
    if (!timer.due || static_cast<int32_t>(gwk_jiffies() - *timer.due) < 0) return false;
    timer.due.reset();
    return true;
}

}  // namespace

void gw::sim::kernel::might_sleep(const char* call) {
    if (locks_held == 0) return;
    std::fprintf(stderr, "kernel: %s may sleep, and is called under a lock\n", call);
    std::abort();
}

// running_mutex keeps the list unchanged during the walk. A callback that creates or destroys a
// timer would wait for itself.
void gw::sim::kernel::run_timers() {
    const std::lock_guard running{running_mutex};
    for (gwk_timer& timer : timers) {
        if (take_if_due(timer)) timer.expired();
    }
}

using gw::sim::kernel::might_sleep;

void gwk_lock(gwk_lock_id lock) {
    locks[lock].lock();
    ++locks_held;
    if (lock == GWK_LOCK_PACKETS) gw::sim::kernel::holds_packet_lock = true;
}

void gwk_unlock(gwk_lock_id lock) {
    // Cleared before the lock is given back, as it is set after the lock is taken, so that neither
    // write races with the next holder.
    if (lock == GWK_LOCK_PACKETS) gw::sim::kernel::holds_packet_lock = false;
    --locks_held;
    locks[lock].unlock();
}

// Multiplying first keeps parts of a second: at 100 jiffies a second, 250 ms would give 25 and not
// 0.
uint32_t gwk_jiffies() { return static_cast<uint32_t>(sim_clock::now() * GWK_HZ / std::chrono::seconds{1}); }

gwk_timeval gwk_time_of_day() {
    const auto now = sim_clock::time_of_day().count();
    return {static_cast<uint32_t>(now / 1'000'000), static_cast<uint32_t>(now % 1'000'000)};
}

int32_t gwk_soc_diff_time() { return 0; }

void gwk_delay_us(unsigned microseconds) {
    std::this_thread::sleep_for(sim_clock::real_time(std::chrono::microseconds{microseconds}));
}

gwk_timer* gwk_timer_create(void (*expired)()) {
    might_sleep(__func__);
    const std::lock_guard running{running_mutex};
    return &timers.emplace_back(gwk_timer{expired, std::nullopt});
}

void gwk_timer_start(gwk_timer* timer, uint32_t jiffies_from_now) {
    const std::lock_guard lock{timers_mutex};
    timer->due = gwk_jiffies() + jiffies_from_now;
}

// Taking running_mutex waits for a callback in progress, so once this returns the callback neither
// runs nor will run again.
void gwk_timer_destroy(gwk_timer* timer) {
    might_sleep(__func__);
    const std::lock_guard running{running_mutex};
    timers.remove_if([timer](const gwk_timer& other) { return &other == timer; });
}

gwk_thread* gwk_thread_start(const char* /*name*/, void (*run)()) {
    might_sleep(__func__);
    std::promise<int> started;
    // Initialisers in braces run in order, so the future is taken before the promise moves into
    // the thread.
    return new gwk_thread{started.get_future().share(), std::thread{[run, id = std::move(started)]() mutable {
                              id.set_value(gettid());
                              run();
                          }}};
}

// Waits until the new thread has stored its id. The shared future lets this be asked repeatedly.
int gwk_thread_id(const gwk_thread* thread) { return thread->id.get(); }

void gwk_thread_join(gwk_thread* thread) {
    might_sleep(__func__);
    thread->thread.join();
    delete thread;
}

gwk_semaphore* gwk_semaphore_create() { return new gwk_semaphore; }

// The count remembers an up that comes before its down.
void gwk_semaphore_up(gwk_semaphore* semaphore) {
    const std::lock_guard lock{semaphore->mutex};
    ++semaphore->count;
    semaphore->raised.notify_one();
}

bool gwk_semaphore_down(gwk_semaphore* semaphore) {
    might_sleep(__func__);
    std::unique_lock lock{semaphore->mutex};
    // The condition is checked again after each wakeup, as one may be spurious or another waiter
    // may have taken the count.
    semaphore->raised.wait(lock, [semaphore] { return semaphore->count > 0; });
    --semaphore->count;
    return true;
}

void gwk_semaphore_destroy(gwk_semaphore* semaphore) { delete semaphore; }
