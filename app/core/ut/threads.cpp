#include "app/core/ut/threads.h"

#include <algorithm>
#include <memory>

#include "app/core/ut/log.h"
#include "platform/clock.h"

namespace gw::core {
namespace {

// Room for the C library's formatting and a password hash. Pages that are never touched cost nothing.
constexpr size_t kSmallestStack = 512 << 10;

void* run_entry(void* argument) {
    const std::unique_ptr<std::function<void()>> entry{static_cast<std::function<void()>*>(argument)};
    (*entry)();
    return nullptr;
}

}  // namespace

UT_Thread UT_ThreadCreate(std::function<void()> entry, size_t stack_bytes) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stack_bytes != 0) pthread_attr_setstacksize(&attributes, std::max(stack_bytes, kSmallestStack));

    auto* argument = new std::function<void()>{std::move(entry)};
    pthread_t id{};
    const int error = pthread_create(&id, &attributes, run_entry, argument);
    pthread_attr_destroy(&attributes);
    if (error == 0) return {id};

    delete argument;
    return {};
}

void UT_ThreadJoin(UT_Thread& thread) {
    if (thread) pthread_join(*thread.id, nullptr);
    thread = {};
}

void UT_ThreadDetach(UT_Thread& thread) {
    if (thread) pthread_detach(*thread.id);
    thread = {};
}

bool start_thread(std::function<void()> entry, size_t stack_bytes) {
    UT_Thread thread = UT_ThreadCreate(std::move(entry), stack_bytes);
    if (!thread) {
        UT_ErrorLog(LogModule::kUtility, "A thread cannot be started\n");
        return false;
    }
    UT_ThreadDetach(thread);
    return true;
}

bool UT_SemWait(UT_Semaphore& semaphore, uint32_t milliseconds) {
    const auto available = [&] { return semaphore.count > 0; };
    std::unique_lock lock{semaphore.mutex};
    if (milliseconds == kWaitForever) {
        semaphore.posted.wait(lock, available);
    } else if (!semaphore.posted.wait_for(lock, platform::real_time(std::chrono::milliseconds{milliseconds}),
                                          available)) {
        return false;
    }
    --semaphore.count;
    return true;
}

void UT_SemPost(UT_Semaphore& semaphore) {
    const std::lock_guard lock{semaphore.mutex};
    ++semaphore.count;
    semaphore.posted.notify_one();
}

}  // namespace gw::core
