/*
 * Turns a tone command into a cadence of sine pairs and plays it in stretches of any length.
 * from() checks the command and lays out the segments. play() renders them piece by piece from one
 * running position, which carries the cadence over from call to call, and fills up with silence
 * after the end.
 */
#include "sim/models/dsp/tone_player.h"

#include <algorithm>

namespace gw::sim::dsp {
namespace {

constexpr size_t kLeadingWords = 8;
constexpr size_t kSegmentWords = 8;
constexpr size_t kMostSegments = 4;
constexpr unsigned kEndless = 255;
constexpr uint16_t kHighestFrequency = 4000;
constexpr uint16_t kLowestLevel = 692;  // tenths of a dB below 0 dBm0

std::optional<audio::Sine> parse_sine(const Command& command, size_t at) {
    const uint16_t frequency = command.parameter(at);
    const uint16_t level = command.parameter(at + 1);
    if (frequency > kHighestFrequency || level > kLowestLevel) return std::nullopt;
    // A level of 130 becomes -13.0 dBm0.
    return audio::Sine{static_cast<double>(frequency), level / -10.0};
}

}  // namespace

std::optional<TonePlayer> TonePlayer::from(const Command& command) {
    const size_t words = command.parameters.size();
    if (words < kLeadingWords || words > kLeadingWords + kMostSegments * kSegmentWords) return std::nullopt;

    TonePlayer player;
    player.towards_network_ = (command.parameter(0) & 1) != 0;
    // Words that do not fill a segment are ignored; with no segment at all, the period stays 0 and
    // play() gives silence.
    for (size_t at = kLeadingWords; at + kSegmentWords <= words; at += kSegmentWords) {
        const auto first = parse_sine(command, at);
        const auto second = parse_sine(command, at + 2);
        if (!first || !second) return std::nullopt;
        Segment segment{*first, *second, command.parameter(at + 4) * audio::kSamplesPerMs,
                        command.parameter(at + 5) * audio::kSamplesPerMs};
        if (segment.on + segment.off == 0) segment.on = audio::kSampleRate;  // no cadence: a steady tone
        player.period_ += segment.on + segment.off;
        player.segments_.push_back(segment);
    }
    // The high byte counts the repeats after the first pass, so 2 plays the cadence three times.
    if (const unsigned repeats = command.parameter(0) >> 8; repeats != kEndless) {
        player.length_ = uint64_t{player.period_} * (repeats + 1);
    }
    return player;
}

audio::Samples TonePlayer::play(size_t count) {
    audio::Samples samples;
    while (samples.size() < count && period_ != 0 && !ended()) append_piece(samples, count - samples.size());
    samples.resize(count);
    return samples;
}

// Up to the cadence's next edge.
void TonePlayer::append_piece(audio::Samples& samples, size_t most) {
    // The period must not be 0, which play() checks. With 800 samples on and 1600 off, position
    // 3000 gives offset 600, so the next piece is a tone of at most 200 samples.
    auto offset = static_cast<size_t>(position_ % period_);
    auto segment = segments_.begin();
    for (; offset >= segment->on + segment->off; ++segment) offset -= segment->on + segment->off;

    const bool sounding = offset < segment->on;
    const size_t count = std::min(most, segment->on + (sounding ? 0 : segment->off) - offset);
    const audio::Samples piece =
        sounding ? audio::tone({segment->first, segment->second}, count, position_) : audio::Samples(count);
    samples.insert(samples.end(), piece.begin(), piece.end());
    position_ += count;
}

}  // namespace gw::sim::dsp
