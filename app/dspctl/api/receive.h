// Where every message of the DSP enters the library: answers go to the request engine, events to the application.
#pragma once

#include "app/dspctl/message.h"

namespace gw::dspctl {

// On the DSP receive thread.
void VCORE_GTLReadCallback(uint32_t device, const GtlMsg& message);

// Forgets the global event callback. Under the engine's lock.
void VCORE_Close();

}  // namespace gw::dspctl
