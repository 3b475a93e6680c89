// What becomes of a packet that the proxy takes. A failure to send is like a loss on the way, and is not reported.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

// The local side is always a client; the remote side is its server or its far party.
enum class Toward { kRemote, kLocal };

// Frees the packet, and gives kTaken.
int consume(nf_ifh& packet);

// A readdressed copy of a UDP or TCP packet, from the LAN device's own MAC.
void send_copy(const nf_ifh& packet, Endpoint source, const Host& destination);

// Sends the UDP packet itself. Gives the MAC that it went to, if that is known by now.
HardwareAddress send_on(nf_ifh& packet, const Host& source, const Host& destination);

}  // namespace gw::proxy
