/*
 * Turns the sequence number or index of a packet into a signed distance from the highest so far,
 * and moves that highest on. The estimates leave the state alone; a caller passes their result to
 * the matching add function once the packet is accepted, and the window shifts by the same
 * distance.
 */
#include "kmod/netfwd/relay/security/packet_index.h"

#include <algorithm>

namespace gw::relay {

void pid_rtp_init(IndexState& state, RtpIndex highest) {
    state.rtp = highest;
    state.window = rp_init(state.window.size);
}

void pid_rtcp_init(IndexState& state, uint32_t highest) {
    state.rtcp = highest;
    state.window = rp_init(state.window.size);
}

RtpEstimate pid_rtp_estimate(const IndexState& state, uint16_t sequence) {
    constexpr int32_t kCycle = 0x10000;
    const uint32_t rollover = state.rtp.rollover();
    const int32_t distance = sequence - state.rtp.sequence();
    // With the highest at roll-over 5, sequence 10, a packet numbered 65530 is 65520 ahead, so it
    // is taken as roll-over 4, distance -16.
    if (distance > kCycle / 2) return {{rollover - 1, sequence}, distance - kCycle};
    if (distance < -kCycle / 2) return {{rollover + 1, sequence}, distance + kCycle};
    return {{rollover, sequence}, distance};
}

int32_t pid_rtp_update(const IndexState& state, RtpIndex index) {
    // Read as signed, the difference is negative for an older index. Clamping keeps a very distant
    // one from looking near.
    const auto distance = static_cast<int64_t>(index.value() - state.rtp.value());
    return static_cast<int32_t>(std::clamp<int64_t>(distance, INT32_MIN, INT32_MAX));
}

int32_t pid_rtcp_estimate(const IndexState& state, uint32_t index) {
    constexpr int64_t kCycle = int64_t{kRtcpIndexMask} + 1;
    int64_t distance = int64_t{index} - state.rtcp;
    if (distance > kCycle / 2) distance -= kCycle;
    if (distance < -kCycle / 2) distance += kCycle;
    return static_cast<int32_t>(distance);
}

void pid_rtp_add(IndexState& state, RtpEstimate packet) {
    if (packet.distance > 0) state.rtp = packet.index;
    rp_add(state.window, packet.distance);
}

void pid_rtcp_add(IndexState& state, int32_t distance) {
    // After 0x7FFFFFFF the index wraps to 0.
    if (distance > 0) state.rtcp = (state.rtcp + distance) & kRtcpIndexMask;
    rp_add(state.window, distance);
}

}  // namespace gw::relay
