// What the system link calls in the folders above it.
#pragma once

#include <optional>

#include "common/packet_headers.h"

namespace gw::syslink {

// Defined by call control: the KORB's MAC, when direct sending is on and `destination` (host order) is the KORB.
// Called on any thread that sends, under the transmit lock, so it must not call the system link.
[[nodiscard]] std::optional<MacAddress> GetKorb_MacSearch(uint32_t destination);

}  // namespace gw::syslink
