// The user half of layer 1 (I.430 6.2). The driver follows the transceivers' indications; this half makes layer 2's
// requests, runs the timers and keeps a copy of each line's state.
#pragma once

#include <cstdint>

#include "common/abi/transceiver.h"

namespace gw::isdn {

// The layer-1 thread is a start and then a pass every 5 ms.
[[noreturn]] void _layer_1();
void start_layer1();
void layer1_pass();

// Any thread.
[[nodiscard]] abi::LineState layer1_state(uint8_t line);

}  // namespace gw::isdn
