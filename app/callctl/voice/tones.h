// Tones and DTMF digits that the DSP plays on a port.
#pragma once

#include "app/callctl/voice/port.h"

namespace gw::callctl {

enum class ToneDirection : uint8_t { kToLine = 0, kToNetwork = 1 };

// Creates the port's connection when it is missing.
void Dctl_Start_Tone(Port port, uint8_t tone, ToneDirection direction);
void Dctl_Stop_Tone(Port port);

// One tick of the port's digit queue.
void pace_dtmf_digits(Port port);

// Forgets the running tone and the queued digits.
void reset_tones(Port port);

// For the DSP's receive thread.
[[nodiscard]] bool is_sending_digit(Port port);
void note_tone_complete(Port port);

}  // namespace gw::callctl
