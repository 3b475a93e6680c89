// Where a stream stands: its highest packet index (RFC 3711 sections 3.3.1 and 3.4) and the window behind it.
#pragma once

#include "kmod/netfwd/relay/security/replay_window.h"

namespace gw::relay {

// 48 bits: the roll-over counter and the sequence number.
class RtpIndex {
public:
    constexpr RtpIndex() = default;
    constexpr RtpIndex(uint32_t rollover, uint16_t sequence) : value_(uint64_t{rollover} << 16 | sequence) {}

    [[nodiscard]] constexpr uint64_t value() const { return value_; }
    [[nodiscard]] constexpr uint32_t rollover() const { return static_cast<uint32_t>(value_ >> 16); }
    [[nodiscard]] constexpr uint16_t sequence() const { return static_cast<uint16_t>(value_); }

private:
    uint64_t value_ = 0;
};

inline constexpr uint32_t kRtcpIndexMask = 0x7FFFFFFF;

// A context uses one of the two indices.
struct IndexState {
    RtpIndex rtp{};
    uint32_t rtcp = 0;
    ReplayWindow window{};
};

struct RtpEstimate {
    RtpIndex index{};
    int32_t distance = 0;
};

// Both forget what has been seen.
void pid_rtp_init(IndexState& state, RtpIndex highest);
void pid_rtcp_init(IndexState& state, uint32_t highest);

// RFC 3711 appendix A.
[[nodiscard]] RtpEstimate pid_rtp_estimate(const IndexState& state, uint16_t sequence);

// The distance of a packet that tells its roll-over counter.
[[nodiscard]] int32_t pid_rtp_update(const IndexState& state, RtpIndex index);

// The distance, the shorter way round.
[[nodiscard]] int32_t pid_rtcp_estimate(const IndexState& state, uint32_t index);

// Both take an accepted packet.
void pid_rtp_add(IndexState& state, RtpEstimate packet);
void pid_rtcp_add(IndexState& state, int32_t distance);

}  // namespace gw::relay
