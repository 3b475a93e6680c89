// The MACs to which the media proxy sends for remote parties. It is told them, and learns none by itself.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

// Adds or renews an entry. A lifetime of 0 is for ever. `origin` names the caller in the trace. False when there is no
// memory.
bool prx_medhw_add(uint32_t address, const MacAddress& mac, uint32_t lifetime_seconds, const char* origin);

// False when there is no such entry.
bool prx_medhw_del(uint32_t address);
void prx_medhw_release();

// Of length 0 when there is no entry.
[[nodiscard]] HardwareAddress cached_mac(uint32_t address);

// Frees the entries whose time is up. Use does not prolong one.
void prx_close_hwaddr();

}  // namespace gw::proxy
