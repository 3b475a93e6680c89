#pragma once

#include "sim/models/chips/gpio_model.h"

namespace gw::sim {

// Touch it only from a register access or inside kernel::with_bus().
GpioModel& board_gpio();

// Puts the GPIO block on the bus and lets its watchdog run; when that expires, the process ends. Controls:
//     gpio id CODE | four-lines 0|1 | issue N | switch 0|1      set an input
//     gpio output                                               the output register, in hexadecimal
//     gpio history                                              its first values, in order
//     gpio leds                                                 the LED pattern, in hexadecimal
void start_gpio(unsigned lines);

}  // namespace gw::sim
