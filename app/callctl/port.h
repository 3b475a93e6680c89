#pragma once

#include <cstdint>

namespace gw::callctl {

// A voice channel, below core::MAX_DEV_NO. The ISDN layers call it a circuit: B channel port % 2 of line port / 2.
using Port = uint8_t;

}  // namespace gw::callctl
