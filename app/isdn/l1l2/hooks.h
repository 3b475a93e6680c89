// What layers 1 and 2 call in layer 3, which defines these.
#pragma once

#include <cstdint>

namespace gw::isdn {

// The body of the layer-3 thread. The queues and timer pools are ready when it starts.
[[noreturn]] void _layer_3();

// Whether this circuit or the next has a call. The timer thread asks, for the LEDs.
[[nodiscard]] bool ISDB_BchannelIsInused(uint8_t circuit);

}  // namespace gw::isdn
