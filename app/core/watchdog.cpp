#include "app/core/watchdog.h"

#include <cstdio>

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "common/abi/gpio.h"
#include "platform/devices.h"

namespace gw::core {

std::atomic<bool> g_bWatchdog;

namespace {

constexpr uint32_t kTicksPerEdge = 3;
constexpr int kRestartRecords = 5;

std::atomic<uint32_t> g_iTmpVal;  // edges so far

// Once set, nothing that another thread does can keep the board alive.
std::atomic<bool> restart_pending;

// The record to write next, from 0; negative for a count that is no number.
int next_record_slot() {
    const auto count = ConfigGetParam("RESET_CNT");
    if (!count) {
        mt_printf("   Reset Count :  00 \r\n");
        return 0;
    }
    mt_printf("   Reset Count :  %s\r\n", count->c_str());
    const int slot = static_cast<uint8_t>(count->c_str()[1]) - '0';
    return slot < kRestartRecords ? slot : 0;
}

}  // namespace

void WatchdogPulse(bool force) {
    if (restart_pending || (!force && !(g_bWatchdog && TimeCountInterval % kTicksPerEdge == 0))) return;
    platform::command_device(devgpio, ++g_iTmpVal % 2 != 0 ? abi::GPIO_WDT_CLEAR : abi::GPIO_WDT_SET);
}

void WatchdogEnable() {
    g_bWatchdog = true;
    platform::command_device(devgpio, abi::GPIO_WDT_ENABLE);
}

void WatchdogDisable() {
    g_bWatchdog = false;
    if (!restart_pending) platform::command_device(devgpio, abi::GPIO_WDT_DISABLE);
}

void WatchdogHigh() {
    g_bWatchdog = false;
    platform::command_device(devgpio, abi::GPIO_WDT_SET);
}

void await_restart() {
    restart_pending = true;
    g_bWatchdog = false;
    std::fflush(stdout);
    for (;;) {
        platform::command_device(devgpio, abi::GPIO_WDT_ENABLE);
        msleep(500);
    }
}

void record_restart(std::string_view reason) {
    const std::string now = time_to_text(platform::time_of_day().tv_sec);
    mt_printf("  Current Time : %-24s", now.c_str());

    if (const int slot = next_record_slot(); slot >= 0) {
        config_set(format("RESET_%02d", slot + 1), format("%-24.24s  ", now.c_str()).append(reason));
        config_set("RESET_CNT", format("%02d", (slot + 1) % kRestartRecords));
    }
    config_commit();
}

void reset_gw(std::string_view reason) {
    record_restart(reason);
    WatchdogPulse(true);
    mt_printf("reset_gw called[%s] ~~~~\n", std::string{reason}.c_str());
    await_restart();
}

}  // namespace gw::core
