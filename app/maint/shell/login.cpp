#include "app/maint/shell/login.h"

#include <atomic>

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/console/channels.h"
#include "app/core/console/init_task.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/maint/input/line_reader.h"
#include "app/maint/output.h"
#include "app/maint/passwords.h"
#include "app/maint/shell/shell.h"

namespace gw::maint {
namespace {

using core::kConsoleChannel;
using core::mt_printf;

constexpr char kMaintTaskName[] = "Maint_Task";

std::atomic<bool> g_InMntMode{false};
std::atomic<bool> user_in_maintenance{false};

void uart_InitDisplay() {
    const core::LocalTime now = core::RTC_GetTime().value_or(core::LocalTime{});
    mt_printf("\r\n%s, %s\r\n", core::g_TRACE_VERSION, core::g_REVISION_DATE);
    mt_printf("DATE: %02d/%02d/20%02d\n\r", now.month, now.day, now.year);
    mt_printf("TIME: %02d:%02d:%02d\n\r", now.hour, now.minute, now.second);
    mt_printf("ENTER PASSWORD: ");
}

void mnt_DisplayGreetingPassword() {
    constexpr size_t kTimeTextSize = 64;
    mt_printf("\n\n\n\r Orvex System, %s Maintenance Utility\n\r", core::g_UTIL_NAME);
    mt_printf("\t\t\a\a- %s\n\r", core::RTC_GetTimeStr(kTimeTextSize, "%b %d %Y, %H:%M:%S").c_str());
}

// Asks until the password is right, or the visitor gives up.
bool ask_for_password() {
    for (ParArgs typed;;) {
        uart_InitDisplay();
        const ReadResult result = read_password(kIdleTimeout, typed);
        if (result == ReadResult::kClosed) return false;
        if (result == ReadResult::kTimeout || typed.argc() == 0) {
            mt_printf("\n\r");
            return false;
        }
        if (password_opens(Door::kConsole, typed)) return true;
        print_bad_input();
    }
}

}  // namespace

bool mnt_setInMaintenance(std::string_view caller, bool on) {
    if (caller != kMaintTaskName) return false;
    user_in_maintenance = on;
    return true;
}

bool mnt_getInMaintenance() { return user_in_maintenance; }
bool login_is_running() { return g_InMntMode; }

// The traces of the other print channels wait in their queues meanwhile.
void run_login() {
    take_keyboard();
    g_InMntMode = true;
    core::LI_LockInputLine(kConsoleChannel);
    core::LI_DisablePrintLine(core::LI_GetPrintLine(kConsoleChannel), kConsoleChannel);

    if (ask_for_password()) {
        (void)mnt_setInMaintenance(kMaintTaskName, true);
        MNT_Main();
        (void)mnt_setInMaintenance(kMaintTaskName, false);
        discard_typed_ahead();
        mnt_DisplayGreetingPassword();
    }

    core::LI_EnablePrintLine(core::LI_GetPrintLine(kConsoleChannel), kConsoleChannel);
    core::LI_UnlockInputLine(kConsoleChannel);
    g_InMntMode = false;
}

void Maint_Task() {
    core::setthreadname(kMaintTaskName);
    core::WaitTaskStartEventNormal();
    mt_printf("\n\n\n\r Orvex System, %s Maintenance Utility \n\r     Ver. %s, last updated time & date - %s, %s\n\r",
              core::g_UTIL_NAME, core::g_ascVersion, core::g_ascLastUpdateTime, core::g_ascLastUpdateDate);
    core::WaitTaskStartEvent();

    for (;; core::msleep(5)) {
        if (core::mt_getchar()) run_login();
    }
}

}  // namespace gw::maint
