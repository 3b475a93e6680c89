// The thread that advances the stack's tick. It also polls the service switch and drives the line LEDs.
#pragma once

#include <cstdint>

namespace gw::isdn {

// A start, and then a pass every 8 ms.
[[noreturn]] void _tmrtask_t();
void start_timer_task();
void timer_task_pass();

// For line n, bit 2n + 1: layer 1 is active; bit 2n: there is no call. Any thread.
void ISDB_LedControl(uint8_t pattern);

}  // namespace gw::isdn
