// Starting and stopping the two proxies, and the passing of time in their tables. All of it under the packet lock.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

void start_signalling_proxy(const Host& own);

// Frees the servers with their clients and sessions. Capture entries and signal-forward entries stay.
void stop_signalling_proxy();

void start_media_proxy(const Host& own, const Host& second);

// Frees the media clients and the hardware-address cache.
void stop_media_proxy();

// What the event thread does once a second: ends the sessions and the cache entries whose time is up.
void expiry_pass();

}  // namespace gw::proxy
