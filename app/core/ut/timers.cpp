#include "app/core/ut/timers.h"

#include <cstdio>

#include "app/core/ut/link_list.h"
#include "app/core/ut/threads.h"
#include "platform/clock.h"

namespace gw::core {
namespace {

std::mutex pstTimerMutex_g;

// Never destroyed: timers with static owners may be deleted after it would be.
UT_LinkList<UT_Timer*>& pstTimerLinklist_g = *new UT_LinkList<UT_Timer*>;

UT_Thread pstThread_g;
UT_Semaphore& stop_request = *new UT_Semaphore;

uint32_t now_seconds() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(platform::monotonic()).count());
}

// A copy, because the timer's owner may delete it as soon as the lock is released.
std::optional<UT_Timer> take_due_timer() {
    const std::lock_guard lock{pstTimerMutex_g};
    const KeyOrder order = UT_compare_first_entry(pstTimerLinklist_g, now_seconds());
    if (order != KeyOrder::kBefore && order != KeyOrder::kEqual) return std::nullopt;
    return **UT_delete_node_beg(pstTimerLinklist_g);
}

void UT_TimerThread() {
    constexpr uint32_t kPassMs = 1000;
    do {
        std::fflush(stdout);
        run_due_timers();
    } while (!UT_SemWait(stop_request, kPassMs));
}

}  // namespace

UT_TimerHandle UT_CreateTimer() { return UT_TimerHandle{new UT_Timer}; }

void UT_StartTimer(UT_Timer& timer, uint32_t seconds, UT_TimerCallback callback, uintptr_t argument) {
    if (argument == 0) {
        UT_ErrorLog(LogModule::kUtility, "Timer Data passed is NULL");
        return;
    }
    const std::lock_guard lock{pstTimerMutex_g};
    timer = {now_seconds() + seconds, callback, argument};
    UT_add_node_sorted_timer(pstTimerLinklist_g, &timer, timer.expiry);
}

void UT_StopTimer(UT_Timer& timer) {
    UT_VxLog(LogModule::kUtility, LogLevel::kTrace, "UT_StopTimer: ENTRY\n");
    const std::lock_guard lock{pstTimerMutex_g};
    UT_delete_node(pstTimerLinklist_g, &timer);
    UT_VxLog(LogModule::kUtility, LogLevel::kTrace, "UT_StopTimer: EXIT\n");
}

void UT_DeleteTimer(UT_Timer* timer) {
    if (timer != nullptr) UT_StopTimer(*timer);
    delete timer;
}

void run_due_timers() {
    while (const auto timer = take_due_timer()) timer->callback(timer->argument);
}

bool UT_Init() {
    if (!pstThread_g) pstThread_g = UT_ThreadCreate(UT_TimerThread);
    return static_cast<bool>(pstThread_g);
}

void UT_Close() {
    if (pstThread_g) UT_SemPost(stop_request);
    UT_ThreadJoin(pstThread_g);
    const std::lock_guard lock{pstTimerMutex_g};
    pstTimerLinklist_g.clear();
}

}  // namespace gw::core
