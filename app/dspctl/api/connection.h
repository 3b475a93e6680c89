// What a conference participant's life cycle shares with a plain connection's.
#pragma once

#include "app/dspctl/engine/request.h"

namespace gw::dspctl {

struct NewConnection {
    uint32_t id = 0;
    uint16_t time_slot = 0;
    ChannelParams params;
    DctlEventCallback callback = nullptr;
    ParticipantKind participant = ParticipantKind::kNone;
    uint32_t conference = 0;  // of a participant
};

// On the supervisor: prepares the device if this is its first connection, sends `create`, registers the channel that
// the DSP names, and goes on with `set_up` in that channel's queue.
[[nodiscard]] Step create_connection(VcoreRequest& request, const NewConnection& connection, const BuiltCommand& create,
                                     const Handler& set_up);

}  // namespace gw::dspctl
