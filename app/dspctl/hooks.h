// What the DSP control stack calls in the folders above it. Both calls come without any lock of the stack, and neither
// may wait for the DSP.
#pragma once

#include <cstdint>

#include "app/dspctl/message.h"

namespace gw::dspctl {

// Sees every answer and every alert before the stack does, on the DSP receive thread; and, on the timer thread, the
// engine's own messages, which have no body. It keeps nothing of the message.
//
// True when the answer went to a caller that wrote its command straight to GTL_Write: the stack then leaves it alone.
[[nodiscard]] bool vp_gtlReadCB(uint32_t device, const GtlMsg& message);

// The DSP's report of the LAN link, 1 up or 0 down, on the DSP receive thread.
void Check_Link_Staus(uint8_t link);

}  // namespace gw::dspctl
