// Steps that open and close a connection's voice. The channel that the request is on is a voice or fax connection.
#pragma once

#include "app/dspctl/engine/request.h"

namespace gw::dspctl {

// Stores the operation, and sends it with the connection's RTP header. It stays stored when the DSP refuses.
[[nodiscard]] Step set_voice(VcoreRequest& request, VoiceOperation operation, Handler then = {},
                             Handler otherwise = {});

// Goes on at once when the voice is closed already, or when the connection has none.
[[nodiscard]] Step close_voice(VcoreRequest& request, const Handler& then);

// For a change that the DSP does not take while the voice runs: closes the voice before it and reopens it afterwards.
// After a failure the voice stays closed.
[[nodiscard]] Step with_voice_stopped(VcoreRequest& request, const std::function<BuiltCommand(MediaParams&)>& change);

}  // namespace gw::dspctl
