// Finds DTMF digits and the tones of a fax machine in a stream of samples.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "sim/models/audio/g711.h"

namespace gw::sim::audio {

// A key of the keypad stands for itself: Signal{'5'}.
enum class Signal : char { kNone = 0, kCng = 'c', kAns = 'a', kV21Flags = 'v' };

// What is heard from `sample` on. Between two signals there is always a change to kNone.
struct SignalChange {
    Signal signal;
    uint64_t sample;
    double level;
};

class ToneDetector {
public:
    // The stream may be cut anywhere. A change is told once it is certain, with the time at which it began.
    [[nodiscard]] std::vector<SignalChange> hear(std::span<const int16_t> samples);

private:
    // 12.75 ms: long enough to tell the rows apart, and two whole blocks fit into the shortest digit (40 ms).
    static constexpr size_t kBlock = 102;

    // Demodulates V.21 and times the marks and spaces: a row of flags is six marks, two spaces, six marks...
    class FlagCounter {
    public:
        void hear(int16_t sample);
        [[nodiscard]] bool hears_flags() const;

    private:
        static constexpr size_t kBitSamples = 27;
        using Products = std::array<int64_t, 4>;  // with the cosine and sine of mark and of space

        std::array<Products, kBitSamples> window_{};
        Products sums_{};
        uint64_t position_ = 0;
        bool mark_ = false;
        size_t run_ = 0;
        size_t good_runs_ = 0;
    };

    Signal classify_block();
    void follow(Signal heard, std::vector<SignalChange>& changes);

    Samples block_;
    uint64_t block_start_ = 0;
    FlagCounter flags_;

    Signal told_ = Signal::kNone;
    size_t blocks_missed_ = 0;
    Signal candidate_ = Signal::kNone;
    size_t blocks_seen_ = 0;
};

}  // namespace gw::sim::audio
