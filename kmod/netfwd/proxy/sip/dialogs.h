// Follows SIP dialogs, so that each stays with its client.
//
// A session has a master side, for the client that opened it or was given it. When a client calls a number that the
// server routes back here, the same dialog passes the proxy twice, and the called client gets the slave side.
#pragma once

#include "kmod/netfwd/proxy/servers.h"

namespace gw::proxy {

// Both take a message with all its dialog parts, and record it in its session, which a message without a To tag opens.

// False when the message is left untracked.
[[nodiscard]] bool track_client_message(prx_sigsvr& server, prx_sipcli& sender, const SipMessage& message);

// The client that is to get the message; null when it is left untracked.
[[nodiscard]] prx_sipcli* track_server_message(prx_sigsvr& server, const SipMessage& message);

}  // namespace gw::proxy
