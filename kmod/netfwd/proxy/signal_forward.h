// Redirects what the board itself sends from certain ports to a fixed MAC. It works whether or not the proxies run.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

struct prx_sigfwd {
    prx_sigfwd* next = nullptr;
    uint8_t protocol = 0;
    uint32_t address = 0;
    PortBounds ports{};
    MacAddress mac{};
};

inline constinit List<prx_sigfwd> _proxy_sigfwd;

void prx_sigfwd_add(prx_sigfwd* entry);

// Hands the entry back to the caller; null when it is not in the list.
[[nodiscard]] prx_sigfwd* prx_sigfwd_del(prx_sigfwd* entry);

// Frees every entry.
void prx_sigfwd_release();

[[nodiscard]] prx_sigfwd* prx_sigfwd_target(uint8_t protocol, Endpoint source);

}  // namespace gw::proxy
