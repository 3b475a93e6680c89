// The DSP's half of a connect: addresses, codec, SSRC, DTMF transport, and the directions that are open.
//
// A ZT system's settings go through the library's calls, any other's through templates alone. Callers hold
// lock_calls().
#pragma once

#include "app/callctl/voice/connect_command.h"
#include "app/dspctl/dctl.h"

namespace gw::callctl {

// The port has a connection, and the command's stream is not yet marked as connected by it.
void connect_dsp_media(Port port, const ConnectCommand& command);

// Unrestricted 64 kbit/s data (RFC 4040).
void enter_clear_channel(Port port);
void leave_clear_channel(Port port);

[[nodiscard]] dspctl::ConnIpParams connection_addresses(Endpoint source, Endpoint destination);

void reset_dsp_media(Port port);

}  // namespace gw::callctl
