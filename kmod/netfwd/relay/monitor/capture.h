// /proc/driver/relay_dump: the capture of one packet.
//
// Writing "port=8002 [ip=a0a0a01] [src] [dir=tx] [crypto]" arms it; reading shows the first packet that matched;
// writing "stop" forgets it.
#pragma once

#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

enum class CapturePoint : uint8_t { kReceivedBeforeCrypto, kReceivedAfterCrypto, kSentBeforeCrypto, kSentAfterCrypto };

[[nodiscard]] bool capture_create();
void capture_destroy();

// Under the packet lock.
void capture_point(const nf_ifh& packet, CapturePoint point);

}  // namespace gw::relay
