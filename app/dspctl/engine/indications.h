// The DSP's indications as the application's events.
#pragma once

#include "app/dspctl/events.h"
#include "app/dspctl/message.h"

namespace gw::dspctl {

// In P2 of function 0, this names the device instead of a channel.
inline constexpr uint16_t kWholeDevice = 0xFFFE;

// Whose indication it is.
struct EventSource {
    uint32_t device = 0;
    uint32_t connection = 0;
    bool supervisor = false;
};

struct Event {
    DctlEventCode code;
    DctlEventData data;
};

// `command` is the message's first. A parameter that it lacks reads as 0.
[[nodiscard]] Event decode_indication(const GtlMsg& message, const MspCommandView& command, const EventSource& source);

// The reason for which the indication starts a switch to T.38, given the reasons that are allowed.
[[nodiscard]] std::optional<FaxSwitchReason> fax_switch_reason(const MspCommandView& command, uint16_t allowed);

}  // namespace gw::dspctl
