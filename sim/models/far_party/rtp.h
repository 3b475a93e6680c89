// RTP packets (RFC 3550 section 5.1) as the far party reads and writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::far_party {

using Octets = std::vector<uint8_t>;

struct RtpPacket {
    bool marker = false;
    uint8_t payload_type = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    Octets payload{};
};

[[nodiscard]] Octets encode(const RtpPacket& packet);

// Contributing sources, a header extension and padding are passed over.
[[nodiscard]] std::optional<RtpPacket> decode(Bytes datagram);

}  // namespace gw::sim::far_party
