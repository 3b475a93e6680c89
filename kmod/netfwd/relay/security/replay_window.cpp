/*
 * Keeps a bitmap of the latest packets, with the highest at bit 0 and older ones further up.
 * Checking leaves it alone; adding a newer packet first shifts the marks up by its distance, then
 * sets bit 0.
 */
#include "kmod/netfwd/relay/security/replay_window.h"

#include <algorithm>
#include <span>
#include <utility>

namespace gw::relay {
namespace {

constexpr unsigned kWordBits = 32;

// Of a distance that is not positive.
uint32_t age_of(int32_t distance) { return 0U - static_cast<uint32_t>(distance); }

void win_shift_left(ReplayWindow& window, uint32_t count) {
    const auto words = std::span{window.seen}.first((window.size + kWordBits - 1) / kWordBits);
    // A jump past the window clears it, and capping the count bounds the loop.
    for (count = std::min(count, window.size); count != 0;) {
        // Shifting a 32-bit word by 32 is undefined, so a count of 40 goes as 31 and 9.
        const uint32_t step = std::min(count, kWordBits - 1);
        uint32_t carry = 0;
        for (uint32_t& word : words) carry = std::exchange(word, word << step | carry) >> (kWordBits - step);
        count -= step;
    }
}

bool win_get_bit(const ReplayWindow& window, uint32_t age) {
    return (window.seen[age / kWordBits] >> age % kWordBits & 1) != 0;
}

void win_set_bit(ReplayWindow& window, uint32_t age) { window.seen[age / kWordBits] |= 1U << age % kWordBits; }

}  // namespace

ReplayWindow rp_init(unsigned size) { return {.size = std::min(size, kLargestWindow)}; }

Replay rp_check(const ReplayWindow& window, int32_t distance) {
    // A size of 0 turns the check off.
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
