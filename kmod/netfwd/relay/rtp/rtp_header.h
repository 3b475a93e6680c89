// The fixed part of the RTP header, and the SSRC of RTCP (RFC 3550 sections 5.1 and 6.4).
#pragma once

#include <optional>

#include "common/bytes.h"

namespace gw::relay {

constexpr bool is_rtp_version_2(Bytes payload) { return !payload.empty() && payload[0] >> 6 == 2; }

struct RtpHeader {
    static constexpr size_t kSize = 12;
    static constexpr size_t kTimestampOffset = 4;
    static constexpr size_t kSsrcOffset = 8;

    bool marker = false;
    uint8_t payload_type = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;

    static constexpr std::optional<RtpHeader> read(ByteReader& in) {
        if (!is_rtp_version_2(in.bytes(1))) return std::nullopt;
        const uint8_t second = in.u8();
        const RtpHeader header{(second & 0x80) != 0, static_cast<uint8_t>(second & 0x7F), in.be16(), in.be32(),
                               in.be32()};
        if (!in.ok()) return std::nullopt;
        return header;
    }

    // Without padding, extension or contributing sources.
    void write(ByteWriter& out) const {
        out.u8(0x80).u8(marker ? 0x80 | payload_type : payload_type).be16(sequence).be32(timestamp).be32(ssrc);
    }
};

// None when the payload is too short to hold it.
constexpr std::optional<uint32_t> read_ssrc(Bytes payload, bool rtcp) {
    constexpr size_t kRtcpSsrcOffset = 4;
    ByteReader in{payload};
    in.skip(rtcp ? kRtcpSsrcOffset : RtpHeader::kSsrcOffset);
    const uint32_t ssrc = in.be32();
    if (!in.ok()) return std::nullopt;
    return ssrc;
}

}  // namespace gw::relay
