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

// The rest is used under the packet lock.

enum class CaptureState : uint8_t { kIdle, kArmed, kCaptured };
extern constinit CaptureState capture_state;

void capture_if_wanted(const nf_ifh& packet, CapturePoint point);
inline void capture_point(const nf_ifh& packet, CapturePoint point) {
    if (capture_state == CaptureState::kArmed) capture_if_wanted(packet, point);
}

}  // namespace gw::relay
