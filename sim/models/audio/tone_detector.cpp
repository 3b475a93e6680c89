/*
 * Cuts the stream into blocks of 102 samples, names the signal in each block and reports a change
 * once enough blocks agree. Level comes first, then fax flags, single tones and digits. The
 * unfinished block, the flag counter and the signal last told carry over between calls, so each
 * stream needs its own detector and its samples in order.
 */
#include "sim/models/audio/tone_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/models/audio/tones.h"

namespace gw::sim::audio {
namespace {

constexpr double kLowestLevel = -42;
constexpr double kLargestTwist = 8;  // dB between row and column
// The shares are of the block's whole power, so speech or noise beside the tones makes a block
// fail.
constexpr double kDigitShare = 0.7;
constexpr double kSingleToneShare = 0.6;
constexpr size_t kBlocksToEnd = 2;

// Speech can hold one frequency for a moment, so the single tones must last 200 ms.
size_t blocks_to_start(Signal signal) { return signal == Signal::kCng || signal == Signal::kAns ? 16 : 2; }

struct Strongest {
    size_t index = 0;
    double power = 0;
};

// On equal power the lower index wins; without any power the result is index 0 with power 0.
Strongest strongest(std::span<const int16_t> block, std::span<const double> frequencies) {
    Strongest best;
    for (size_t i = 0; i < frequencies.size(); ++i) {
        if (const double found = power_at(block, frequencies[i]); found > best.power) best = {i, found};
    }
    return best;
}

Signal find_digit(std::span<const int16_t> block, double total) {
    const Strongest row = strongest(block, kDtmfRows);
    const Strongest column = strongest(block, kDtmfColumns);
    if (row.power + column.power < kDigitShare * total) return Signal::kNone;
    if (std::abs(to_dbm0(row.power) - to_dbm0(column.power)) > kLargestTwist) return Signal::kNone;
    // The keys lie row by row, as dtmf() reads them: row 1 and column 2 give index 6.
    return Signal{kDtmfKeys[row.index * 4 + column.index]};
}

// Both V.21 frequencies are multiples of 50 Hz, so their waves repeat after 160 samples.
using Carriers = std::array<std::array<int16_t, 4>, 160>;

// Scaled to integers, so that the running sums in FlagCounter::hear() stay exact however long the
// stream is.
Carriers make_carriers() {
    Carriers carriers{};
    for (size_t i = 0; i < carriers.size(); ++i) {
        const double turn = 2 * std::numbers::pi * static_cast<double>(i) / kSampleRate;
        const auto scaled = [](double value) { return static_cast<int16_t>(value * 256); };
        carriers[i] = {scaled(std::cos(turn * kV21MarkHz)), scaled(std::sin(turn * kV21MarkHz)),
                       scaled(std::cos(turn * kV21SpaceHz)), scaled(std::sin(turn * kV21SpaceHz))};
    }
    return carriers;
}

}  // namespace

void ToneDetector::FlagCounter::hear(int16_t sample) {
    static const Carriers carriers = make_carriers();
    // This slot holds the products from 27 samples ago. Replacing them in the sums keeps a window
    // of one bit without adding it up anew.
    Products& oldest = window_[position_ % window_.size()];
    for (size_t i = 0; i < sums_.size(); ++i) {
        const int64_t product = sample * carriers[position_ % carriers.size()][i];
        sums_[i] += product - oldest[i];
        oldest[i] = product;
    }
    ++position_;

    // Squaring and adding the cosine and sine sums gives a strength that does not depend on the
    // phase of the carrier.
    const bool mark = sums_[0] * sums_[0] + sums_[1] * sums_[1] > sums_[2] * sums_[2] + sums_[3] * sums_[3];
    // Rounds the run to whole bits: 13 samples give 0, 14 to 40 give 1, and 41 give 2.
    const size_t bits = (++run_ + kBitSamples / 2) / kBitSamples;
    const size_t expected_bits = mark_ ? 6 : 2;
    if (mark != mark_) {
        // Leaves mark_ and run_ alone, so the flicker counts as part of the current run.
        if (bits == 0) return;  // the decision wavers at an edge
        good_runs_ = bits == expected_bits ? good_runs_ + 1 : 0;
        mark_ = mark;
        run_ = 0;
    } else if (bits > expected_bits) {
        // A run that is too long breaks the row at once, so a steady carrier does not keep earlier
        // flags alive.
        good_runs_ = 0;
    }
}

bool ToneDetector::FlagCounter::hears_flags() const {
    constexpr size_t kFlagsNeeded = 4;
    // Each flag yields two good runs, its marks and its spaces.
    return good_runs_ >= 2 * kFlagsNeeded;
}

std::vector<SignalChange> ToneDetector::hear(std::span<const int16_t> samples) {
    std::vector<SignalChange> changes;
    while (!samples.empty()) {
        // With 80 samples held and 160 new ones, 22 fill the block, 102 make the next and 36 wait
        // for the next call.
        const auto piece = samples.first(std::min(samples.size(), kBlock - block_.size()));
        block_.insert(block_.end(), piece.begin(), piece.end());
        samples = samples.subspan(piece.size());
        if (block_.size() == kBlock) {
            // follow() reads block_ and block_start_, so both must still describe this block.
            follow(classify_block(), changes);
            block_.clear();
            block_start_ += kBlock;
        }
    }
    return changes;
}

Signal ToneDetector::classify_block() {
    const double total = power(block_);
    if (to_dbm0(total) < kLowestLevel) {
        // Flags heard before a pause must not count towards those after it.
        flags_ = {};
        return Signal::kNone;
    }
    // Every block loud enough passes through the counter, since a row of flags spans several
    // blocks.
    for (const int16_t sample : block_) flags_.hear(sample);
    if (flags_.hears_flags()) return Signal::kV21Flags;
    if (power_at(block_, kCngHz) > kSingleToneShare * total) return Signal::kCng;
    if (power_at(block_, kAnsHz) > kSingleToneShare * total) return Signal::kAns;
    return find_digit(block_, total);
}

void ToneDetector::follow(Signal heard, std::vector<SignalChange>& changes) {
    blocks_seen_ = heard == candidate_ ? blocks_seen_ + 1 : 1;
    candidate_ = heard;
    blocks_missed_ = heard == told_ ? 0 : blocks_missed_ + 1;

    // Gives the start of the earliest of the last `blocks` blocks: from 1020, two blocks reach
    // back to 918.
    const auto start_of_last = [this](size_t blocks) { return block_start_ - (blocks - 1) * kBlock; };
    // The end is handled before the start, so one block can close a signal and open the next. When
    // a '5' follows a '1' directly, its second block reports kNone and then '5', both at the same
    // sample.
    if (told_ != Signal::kNone && blocks_missed_ >= kBlocksToEnd) {
        told_ = Signal::kNone;
        changes.push_back({told_, start_of_last(blocks_missed_), 0});
    }
    if (told_ == Signal::kNone && heard != Signal::kNone && blocks_seen_ >= blocks_to_start(heard)) {
        told_ = heard;
        blocks_missed_ = 0;
        changes.push_back({told_, start_of_last(blocks_seen_), to_dbm0(power(block_))});
    }
}

}  // namespace gw::sim::audio
