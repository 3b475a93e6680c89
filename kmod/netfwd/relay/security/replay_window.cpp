#include "kmod/netfwd/relay/security/replay_window.h"

#include <algorithm>

namespace gw::relay {
namespace {

constexpr unsigned kWordBits = 32;

// Of a distance that is not positive.
uint32_t age_of(int32_t distance) { return 0U - static_cast<uint32_t>(distance); }

void win_shift_left(ReplayWindow& window, uint32_t count) {
    const uint32_t words = count / kWordBits;
    const uint32_t bits = count % kWordBits;
    for (uint32_t i = (window.size + kWordBits - 1) / kWordBits; i-- != 0;) {
        const uint32_t same = i >= words ? window.seen[i - words] : 0;
        const uint32_t below = i > words && bits != 0 ? window.seen[i - words - 1] >> (kWordBits - bits) : 0;
        window.seen[i] = same << bits | below;
    }
}

bool win_get_bit(const ReplayWindow& window, uint32_t age) {
    return (window.seen[age / kWordBits] >> age % kWordBits & 1) != 0;
}

void win_set_bit(ReplayWindow& window, uint32_t age) { window.seen[age / kWordBits] |= 1U << age % kWordBits; }

}  // namespace

ReplayWindow rp_init(unsigned size) { return {.size = std::min(size, kLargestWindow)}; }

Replay rp_check(const ReplayWindow& window, int32_t distance) {
    if (distance > 0 || window.size == 0) return Replay::kFresh;
    if (age_of(distance) >= window.size) return Replay::kTooOld;
    return win_get_bit(window, age_of(distance)) ? Replay::kRepeated : Replay::kFresh;
}

void rp_add(ReplayWindow& window, int32_t distance) {
    if (distance > 0) win_shift_left(window, distance);
    const uint32_t age = distance > 0 ? 0 : age_of(distance);
    if (age < window.size) win_set_bit(window, age);
}

}  // namespace gw::relay
