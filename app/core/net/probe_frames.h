// Which frames answer a probe.
#pragma once

#include <optional>

#include "app/core/net/interface.h"

namespace gw::core {

inline constexpr uint16_t kEchoIdentifier = 0xF55A;

// The MAC that an ARP reply from `target` gives. With `no_proxy` it must be the frame's own source.
[[nodiscard]] std::optional<MacAddress> match_arp_reply(Bytes frame, const InterfaceInfo& own, uint32_t target,
                                                        bool no_proxy);

// `from` is the only MAC that may answer, or null for any.
[[nodiscard]] bool match_echo_reply(Bytes frame, const InterfaceInfo& own, uint32_t target, uint16_t sequence,
                                    const MacAddress* from);

}  // namespace gw::core
