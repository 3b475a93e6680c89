// The payload formats of telephone events.
#pragma once

#include "common/bytes.h"

namespace gw::relay {

// RFC 2833 section 3.5.
struct EventBlock {
    static constexpr size_t kSize = 4;

    uint8_t code = 0;
    bool end = false;
    uint8_t volume = 0;
    uint16_t duration = 0;

    static constexpr EventBlock read(ByteReader& in) {
        const uint8_t event = in.u8();
        const uint8_t flags = in.u8();
        return {event, (flags & 0x80) != 0, static_cast<uint8_t>(flags & 0x3F), in.be16()};
    }
    void write(ByteWriter& out) const { out.u8(code).u8(end ? 0x80 | volume : volume).be16(duration); }
};

// RFC 2198 section 3, except that the last header has this form too, not the standard's single byte. Both ends must
// therefore be this module.
struct RedundancyHeader {
    static constexpr size_t kSize = 4;

    bool more = false;
    uint8_t payload_type = 0;
    uint16_t timestamp_offset = 0;  // 14 bits
    uint16_t length = 0;            // 10 bits

    static constexpr RedundancyHeader read(ByteReader& in) {
        const uint32_t word = in.be32();
        return {word >> 31 != 0, static_cast<uint8_t>(word >> 24 & 0x7F), static_cast<uint16_t>(word >> 10 & 0x3FFF),
                static_cast<uint16_t>(word & 0x3FF)};
    }
    void write(ByteWriter& out) const {
        out.be32(uint32_t{more} << 31 | uint32_t{payload_type} << 24 | (timestamp_offset & 0x3FFFU) << 10 | length);
    }
};

inline constexpr size_t kRedundantEventSize = RedundancyHeader::kSize + EventBlock::kSize;

// How far `sequence` lies ahead of `reference`, across the wrap.
constexpr int sequence_distance(uint16_t sequence, uint16_t reference) {
    return static_cast<int16_t>(sequence - reference);
}

}  // namespace gw::relay
