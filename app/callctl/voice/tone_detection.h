// What the DSP hears on a port's time slot: DTMF digits, which go to the KORB at once, and fax tones, which wait for
// the main loop.
#pragma once

#include <optional>

#include "app/callctl/voice/port.h"
#include "app/dspctl/events.h"

namespace gw::callctl {

// The one byte of GWS_EVT_FAX_TONE and GWS_CMD_FAX_TONE_CONTROL.
enum class FaxTone : uint8_t { kCalling = 1, kAnswer = 4, kV21Flags = 16, kT38Started = 0xFD, kComplete = 0xFF };

// The event callback of each port's connection. They run on the DSP's receive thread.
extern const PerPort<dspctl::DctlEventCallback> apfnConnEventCallbacks_isdm;

void EventCallback(dspctl::DctlEventCode code, const dspctl::DctlEventData& data);
void DevEventCallback(dspctl::DctlEventCode code, const dspctl::DctlEventData& data);
void GenericEventCallback(dspctl::DctlEventCode code, const dspctl::DctlEventData& data);

// The fax tone that was last heard and has not been taken, whether it has ended or not.
[[nodiscard]] std::optional<FaxTone> heard_fax_tone(Port port);

// The same once it has ended.
[[nodiscard]] std::optional<FaxTone> take_fax_tone(Port port);

void reset_tone_detection(Port port);

}  // namespace gw::callctl
