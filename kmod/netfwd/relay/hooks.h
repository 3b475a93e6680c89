// What the relay calls in the proxy (kmod/netfwd/proxy/).
#pragma once

#include "kmod/netfwd/relay/tables.h"

namespace gw::proxy {

// ---- These may sleep.

// A failure leaves nothing behind. Both proxies start stopped.
[[nodiscard]] bool proxy_open();
void proxy_close();

[[nodiscard]] int proxy_ioctl(unsigned command, uintptr_t argument);

// ---- Under the packet lock

// Whether either proxy runs. While none does, the receive path spares itself the calls below.
extern constinit bool proxy_running;

// A handler's result is one of these.
inline constexpr int kDeclined = -1;  // or any negative number, which tells why: the packet is not the proxy's
inline constexpr int kTaken = 0;      // sent on or freed, whether it was reassembled or not
inline constexpr int kAccept = 1;     // to pass unchanged

// Each takes a whole datagram of its protocol, with a whole transport header.
[[nodiscard]] int proxy_medin_udp(relay::nf_ifh& packet);
[[nodiscard]] int proxy_signal_udp(relay::nf_ifh& packet);
[[nodiscard]] int proxy_signal_tcp(relay::nf_ifh& packet);
[[nodiscard]] int proxy_signal_forward(relay::nf_ifh& packet);

// For a node that leads to a local port. True when a media client has that port and got a copy.
[[nodiscard]] bool proxy_medin_loop(const relay::nf_ifh& packet, const relay::if_node& node);

// After each copy that a node has sent.
void proxy_medstat_loop(const relay::if_node& node);

}  // namespace gw::proxy
