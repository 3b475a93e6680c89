/*
 * Holds the board's one GPIO block and connects it to the bus, to the "gpio" control and to a
 * watchdog thread. The three share the model, so the watchdog and the control enter
 * kernel::with_bus() before they touch it, while register accesses come from the bus itself.
 */
#include "sim/board/gpio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "sim/clock/clock.h"
#include "sim/control/control.h"
#include "sim/host/board_link.h"
#include "sim/host/process.h"
#include "sim/kernel/machine.h"
#include "sim/platform/hardware.h"

namespace gw::sim {
namespace {

// In characters. The length is checked before a value is added, so the text can pass this by one
// entry: from 199 it can grow to 208.
constexpr size_t kHistoryLength = 200;

GpioModel gpio;
std::string history;

std::string in_hex(uint32_t value) {
    // Eight digits for 32 bits and the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

void write_register(uint32_t offset, uint32_t value) {
    const uint32_t before = gpio.output();
    gpio.write(offset, value);
    // A write that leaves the output as it was adds nothing.
    if (gpio.output() != before && history.size() < kHistoryLength) history += in_hex(gpio.output()) + ' ';
}

// The watchdog counts steps, not the clock, and runs at most twice as fast as real time. Otherwise a busy host that
// keeps a fast board waiting for a moment would restart it.
[[noreturn]] void run_watchdog() {
    constexpr uint32_t kStepMs = 20;
    // A step takes 20 ms of real time at speed 1, and 10 ms at speed 2 or 50.
    const auto step = std::chrono::milliseconds{kStepMs} / std::min(clock::speed(), 2U);
    for (bool expired = false; !expired;) {
        std::this_thread::sleep_for(step);
        kernel::with_bus([&] { expired = gpio.tick(kStepMs); });
    }
    std::printf("\nwatchdog: expired\n");
    std::fflush(stdout);
    // Ends the process without running destructors, as other threads still use the globals. It
    // does not flush stdout either, hence the call before it.
    std::_Exit(kWatchdogExpired);
}

std::optional<std::string> control_gpio(control::Words words) {
    if (words.empty()) return std::nullopt;
    if (words[0] == "output") return in_hex(gpio.output());
    if (words[0] == "history") return history;
    if (words[0] == "leds") return in_hex(led_pattern());

    // The words that only read have returned by now; the rest need a number.
    const auto value = control::number(words, 1);
    if (!value) return std::nullopt;
    if (words[0] == "id") {
        gpio.dsp_code = static_cast<uint8_t>(*value);
    } else if (words[0] == "four-lines") {
        gpio.four_lines = *value != 0;
    } else if (words[0] == "issue") {
        gpio.board_issue = static_cast<uint8_t>(*value);
    } else if (words[0] == "switch") {
        gpio.service_switch = *value != 0;
    } else {
        return std::nullopt;
    }
    return "";
}

}  // namespace

GpioModel& board_gpio() { return gpio; }

void start_gpio(unsigned lines) {
    gpio.fit_lines(lines);
    kernel::attach_registers(GpioModel::kPhysicalAddress,
                             {[](uint32_t offset) { return gpio.read(offset); }, write_register});
    control::add("gpio", [](control::Words words) {
        std::optional<std::string> answer;
        kernel::with_bus([&] { answer = control_gpio(words); });
        return answer;
    });
    start_model_thread("watchdog", run_watchdog);
}

}  // namespace gw::sim
