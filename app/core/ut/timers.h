// One-shot timers in whole seconds of the monotonic clock, served by a thread of their own.
#pragma once

#include <cstdint>
#include <memory>

namespace gw::core {

// Runs on the timer thread without a lock, and may start or stop timers. It can still be entered just after its timer
// was stopped or deleted, so the argument should be an id to look up, not a pointer to trust.
using UT_TimerCallback = void (*)(uintptr_t argument);

struct UT_Timer {
    uint32_t expiry = 0;
    UT_TimerCallback callback = nullptr;
    uintptr_t argument = 0;
};

void UT_DeleteTimer(UT_Timer* timer);

struct UT_TimerDeleter {
    void operator()(UT_Timer* timer) const { UT_DeleteTimer(timer); }
};
using UT_TimerHandle = std::unique_ptr<UT_Timer, UT_TimerDeleter>;

[[nodiscard]] UT_TimerHandle UT_CreateTimer();

// Fires between `seconds` and about a second later. An argument of 0 is refused. Stop a pending timer first.
void UT_StartTimer(UT_Timer& timer, uint32_t seconds, UT_TimerCallback callback, uintptr_t argument);
void UT_StopTimer(UT_Timer& timer);

// One pass of the timer thread: fires what is due.
void run_due_timers();

// Start and stop the timer thread.
[[nodiscard]] bool UT_Init();
void UT_Close();

}  // namespace gw::core
