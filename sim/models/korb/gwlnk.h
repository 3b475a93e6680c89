// GWLNK as the KORB reads and writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::gwlnk {

using Octets = std::vector<uint8_t>;

// Call ids are numbers here, big-endian on the wire.
inline constexpr uint32_t kPortZero = 0xAABBCCDD;
inline constexpr uint32_t kUnregistered = 0xFEFEFEFE;

struct Message {
    uint32_t call_id = 0;
    uint8_t slot = 0;
    uint8_t code = 0;
    Octets body;

    // The value of the first IE with this id.
    [[nodiscard]] std::optional<Octets> ie(uint8_t id) const;

    // For an event whose body is no list of IEs: the body without the slot IE that may stand in front of it, and the
    // call id's tag that may stand behind it.
    [[nodiscard]] Bytes payload() const;
};

[[nodiscard]] Octets encode(const Message& message);
[[nodiscard]] std::optional<Message> decode(Bytes bytes);

// For writing bodies: join({ie(0x1A, {1, 2}), ie(0x02, be32(address))}).
[[nodiscard]] Octets ie(uint8_t id, const Octets& value);
[[nodiscard]] Octets be16(uint16_t value);
[[nodiscard]] Octets be32(uint32_t value);
[[nodiscard]] Octets join(const std::vector<Octets>& parts);

}  // namespace gw::sim::gwlnk
