// The hardware watchdog, which is also the board's only way to restart.
#pragma once

#include <atomic>
#include <string_view>

namespace gw::core {

// Set while the watchdog may be pulsed.
extern std::atomic<bool> g_bWatchdog;

// One edge on the kick line: always when forced, else on every third tick while g_bWatchdog is set.
void WatchdogPulse(bool force);
void WatchdogEnable();
void WatchdogDisable();
void WatchdogHigh();

// Switches the watchdog on, stops all pulses and parks the calling thread until the board restarts.
[[noreturn]] void await_restart();

// Notes the time and the reason in the next of RESET_01 to RESET_05, and commits.
void record_restart(std::string_view reason);

// Records the reason and restarts. Any thread may call it.
[[noreturn]] void reset_gw(std::string_view reason);

}  // namespace gw::core
