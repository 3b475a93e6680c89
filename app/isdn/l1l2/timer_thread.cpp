#include "app/isdn/l1l2/timer_thread.h"

#include <cstdio>
#include <optional>

#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/gwlnk/codes.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/ethernet_driver.h"
#include "app/isdn/l1l2/hooks.h"
#include "app/isdn/l1l2/lapd/transmit.h"
#include "app/isdn/l1l2/timers.h"
#include "common/abi/gpio.h"
#include "platform/devices.h"

namespace gw::isdn {
namespace {

constexpr uint32_t kPassMs = 8;
constexpr uint8_t kBlinkPhasePasses = 50;

constexpr uint8_t kServiceSwitchCircuit = 1;
constexpr unsigned kReadInputs = 0;  // any count but that of the board id

platform::Duration next_tick;
uint8_t g_oLedControlCnt;
std::optional<uint8_t> Service_Switch_Value;  // as last reported

void TIME_CheckServiceSwitch() {
    if (!callctl::G_link_est_start) return;
    std::array<uint8_t, 4> inputs{};
    platform::read_device(core::devgpio, kReadInputs, inputs);
    const uint8_t position = (load_le32(inputs.data()) & abi::kInputServiceSwitch) != 0 ? 1 : 0;
    if (position == Service_Switch_Value) return;

    Service_Switch_Value = position;
    callctl::ISDB_SendEventToKORP(kServiceSwitchCircuit, callctl::GWS_EVT_SERVICE_SWITCH, bytes_of(position));
}

void blink_leds() {
    if (++g_oLedControlCnt > 2 * kBlinkPhasePasses) {
        g_oLedControlCnt = 0;
        return;
    }
    ISDB_LedControl(g_oLedControlCnt <= kBlinkPhasePasses ? 0xFF : 0x00);
}

void show_line_status() {
    uint8_t pattern = 0;
    for (uint8_t line = 0; line < core::MAX_LINE_NUM; ++line) {
        const auto first_circuit = static_cast<uint8_t>(2 * line);
        if (L2_IsL1Activated(line)) pattern |= 2U << first_circuit;
        if (!ISDB_BchannelIsInused(first_circuit)) pattern |= 1U << first_circuit;
    }
    ISDB_LedControl(pattern);
}

}  // namespace

void ISDB_LedControl(uint8_t pattern) { platform::write_device(core::devled, sizeof pattern, bytes_of(pattern)); }

void start_timer_task() {
    next_tick = platform::monotonic() + kTick;
    g_oLedControlCnt = 0;
    Service_Switch_Value.reset();
}

void timer_task_pass() {
    const platform::Duration now = platform::monotonic();
    if (core::g_bDownloading) {
        next_tick = now + kTick;  // the timers stand still
        return;
    }
    for (; next_tick <= now; next_tick += kTick) {
        if (advance_tick()) TIME_CheckServiceSwitch();
    }
    callctl::g_oLedControl ? blink_leds() : show_line_status();
}

void _tmrtask_t() {
    std::printf("_timer start !\r\n");
    core::setthreadname("_tmrtask_t");
    start_timer_task();
    for (;;) {
        timer_task_pass();
        core::msleep(kPassMs);
    }
}

}  // namespace gw::isdn
