// On a ZT system the DSP applies SRTP itself, with one key for both directions. Callers hold lock_calls().
#pragma once

#include "app/callctl/voice/media_keys.h"
#include "app/callctl/voice/port.h"

namespace gw::callctl {

// Leaves the voice path off.
void SetSrtpKey(Port port, const SrtpKey& key);

// Leaves the voice path on.
void DCTL_Disable_SRTP(Port port);

// Restarts the RTP sequence and the roll-over counter, on any system.
void DCTL_RTP_Seq_Set(Port port);

}  // namespace gw::callctl
