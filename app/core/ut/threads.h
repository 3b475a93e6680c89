// Threads and semaphores. For a mutex use std::mutex.
//
// Threads are never cancelled, since that would skip destructors: one that has to end watches a flag and is joined.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace gw::core {

// A thread that must still be joined or detached, or none.
struct UT_Thread {
    std::optional<pthread_t> id;

    explicit operator bool() const { return id.has_value(); }
};

// The stack size is a minimum; 0 takes the system's default.
[[nodiscard]] UT_Thread UT_ThreadCreate(std::function<void()> entry, size_t stack_bytes = 0);

// Both leave the handle empty, and do nothing to an empty one.
void UT_ThreadJoin(UT_Thread& thread);
void UT_ThreadDetach(UT_Thread& thread);

// A detached thread. A failure is logged.
bool start_thread(std::function<void()> entry, size_t stack_bytes = 0);

inline constexpr uint32_t kWaitForever = 0xFFFFFFFE;

struct UT_Semaphore {
    explicit UT_Semaphore(uint32_t initial = 0) : count(initial) {}

    std::mutex mutex;
    std::condition_variable posted;
    uint32_t count;
};

// False when the time ran out. A waiter may destroy the semaphore as soon as its wait has returned.
bool UT_SemWait(UT_Semaphore& semaphore, uint32_t milliseconds = kWaitForever);
void UT_SemPost(UT_Semaphore& semaphore);

}  // namespace gw::core
