// Which of the latest packets have been seen (RFC 3711 section 3.3.2), for SRTP, SRTCP and ESP.
//
// A packet is known by its distance from the highest so far: positive for a newer one.
#pragma once

#include <array>
#include <cstdint>

namespace gw::relay {

inline constexpr unsigned kDefaultWindow = 64;
inline constexpr unsigned kLargestWindow = 256;

struct ReplayWindow {
    unsigned size = 0;
    std::array<uint32_t, kLargestWindow / 32> seen{};  // bit k stands for distance -k
};

enum class Replay { kFresh, kTooOld, kRepeated };

// An empty window, cut to the largest size.
[[nodiscard]] ReplayWindow rp_init(unsigned size);

[[nodiscard]] Replay rp_check(const ReplayWindow& window, int32_t distance);

// A packet that is too old leaves no mark.
void rp_add(ReplayWindow& window, int32_t distance);

// Whether the window refuses the packet; the reason is counted in `e_win` or `e_rp`.
template <typename Counters>
[[nodiscard]] bool count_replay(const ReplayWindow& window, int32_t distance, Counters& counters) {
    const Replay verdict = rp_check(window, distance);
    if (verdict != Replay::kFresh) ++(verdict == Replay::kTooOld ? counters.e_win : counters.e_rp);
    return verdict != Replay::kFresh;
}

}  // namespace gw::relay
