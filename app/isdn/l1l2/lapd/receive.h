#pragma once

#include <cstdint>

namespace gw::isdn {

// Takes one D-channel frame from the driver, if there is one, to its data link, to the management entity or, for a
// broadcast, to layer 3. Layer-2 thread only.
void receive_d_frame(uint8_t line);

}  // namespace gw::isdn
