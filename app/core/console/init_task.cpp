#include "app/core/console/init_task.h"

#include <cstdio>
#include <tuple>

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/console/channels.h"
#include "app/core/console/lines.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/files.h"
#include "app/core/hooks.h"
#include "app/core/message_queue.h"
#include "app/core/ut/threads.h"
#include "app/core/watchdog.h"

namespace gw::core {
namespace {

constexpr uint32_t kCheckIntervalMs = 100;
constexpr uint32_t kStallChecks = 50;
constexpr uint32_t kMessageQueueLimit = 32;

// Posted once. Each waiter passes the post on, so the event stays open for latecomers.
UT_Semaphore& smInitComp = *new UT_Semaphore;
UT_Semaphore& smDspDetect = *new UT_Semaphore;

// Only the alternative start opens it, before it starts the task. A message is one byte.
MessageQueue qMainControl;
constexpr uint8_t kControlC = 3;
constexpr uint8_t kInitTaskEnded = 254;
constexpr uint32_t kControlPollMs = 10;

uint8_t next_control_message() {
    uint8_t message = 0;
    while (!qMainControl.receive(mutable_bytes_of(message))) msleep(kControlPollMs);
    return message;
}

void pass_through(UT_Semaphore& event) {
    UT_SemWait(event);
    UT_SemPost(event);
}

[[noreturn]] void _UartThreadTcpTrace() {
    setthreadname("_UartThreadTcpTrace");
    mt_printf("_UartThread\r\n");
    uart_IPCFG_Initialize();
    start_thread(Init_Task);

    for (StallWatch watch;; watch.check()) msleep(kCheckIntervalMs);
}

}  // namespace

void StallWatch::check() {
    const uint32_t tick = TimeCountInterval;
    if (tick != last_tick_) {
        last_tick_ = tick;
        stalled_checks_ = 0;
    } else if (stalled_checks_ < kStallChecks && ++stalled_checks_ < kStallChecks && g_bWatchdog) {
        WatchdogPulse(true);
    }
}

bool UartInit() { return start_thread(_UartThreadTcpTrace); }

void Init_Task() {
    setthreadname("Init_Task");
    if (!write_kernel_setting("/proc/sys/kernel/msgmni", kMessageQueueLimit)) std::perror("msgmni");

    COMM_Initialize();
    LI_PrnInitialize();
    LI_InpInitialize();
    LMON_Initialize();
    UL_OpenLineDefault();
    MNT_Initialize();
    BULS_Initialize();

    UT_SemPost(smInitComp);
    UT_SemPost(smDspDetect);
    delthreadname();
    if (qMainControl.is_open()) std::ignore = qMainControl.send(bytes_of(kInitTaskEnded), true);
}

void WaitTaskStartEventNormal() { pass_through(smInitComp); }

void WaitTaskStartEvent() { pass_through(smDspDetect); }

void Application_Initialize() {
    std::printf("%s (%s)\n", g_TRACE_VERSION, g_REVISION_DATE);
    constexpr size_t kControlQueueBytes = 16;
    if (!qMainControl.open(kControlQueueBytes) || !start_thread(Init_Task)) return;

    uint8_t message = 0;
    while (message != kControlC && message != kInitTaskEnded) message = next_control_message();
    if (message == kControlC) {
        while (!mt_getchar()) msleep(kControlPollMs);
        std::printf("**** CTRL-C key pressed! Cancel application... ****\n");
    } else {
        std::printf("**** Canceling terminated init_task... ****\n");
    }
}

}  // namespace gw::core
