// H.225 RAS between clients and their gatekeeper. It needs no sessions: each client has ports of its own.
#pragma once

#include "kmod/netfwd/proxy/sending.h"
#include "kmod/netfwd/proxy/servers.h"

namespace gw::proxy {

// A packet handler, for a UDP packet to or from an H.323 server.
[[nodiscard]] int proxy_sigin_ras(nf_ifh& packet, const prx_sigsvr& server, Toward toward);

}  // namespace gw::proxy
