/*
 * Generates sines, DTMF pairs and V.21 flags as 16-bit samples, and measures the power of samples
 * in total or at one frequency. Both directions share one reference amplitude, so an unclipped
 * tone made at some level measures close to that level.
 */
#include "sim/models/audio/tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gw::sim::audio {
namespace {

// A sine of full scale has +3.14 dBm0 (G.711, table 5).
constexpr double kPeakAtZeroDbm0 = 22827;

// Levels are in dB of power, hence 20 for an amplitude: -20 gives a tenth, about 2283.
double peak(double level) { return kPeakAtZeroDbm0 * std::pow(10, level / 20); }
double radians_per_sample(double hz) { return 2 * std::numbers::pi * hz / kSampleRate; }
// Clamped before the cast, since converting a double out of range is undefined.
int16_t clip(double value) { return static_cast<int16_t>(std::clamp(std::round(value), -32768.0, 32767.0)); }

}  // namespace

Samples tone(std::initializer_list<Sine> sines, size_t count, uint64_t first) {
    Samples samples(count);
    for (const Sine& sine : sines) {
        const double amplitude = peak(sine.level);
        const double step = radians_per_sample(sine.hz);
        for (size_t i = 0; i < count; ++i) {
            // The phase follows from the position in the stream, so a second piece joins the first
            // without a jump if its `first` is where that ended. Each sine is rounded and clipped
            // as it is added.
            samples[i] = clip(samples[i] + amplitude * std::sin(step * static_cast<double>(first + i)));
        }
    }
    return samples;
}

Samples dtmf(char key, size_t count, double level) {
    const size_t place = kDtmfKeys.find(key);
    // An unknown key gives silence of the full length.
    if (place == std::string_view::npos) return Samples(count);
    return tone({{kDtmfRows[place / 4], level}, {kDtmfColumns[place % 4], level}}, count);
}

Samples v21_flags(size_t count, double level) {
    constexpr unsigned kFlag = 0x7E;
    const double amplitude = peak(level);
    Samples samples(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        // Sent from the lowest bit, 0x7E repeats as six marks and two spaces, the row that
        // FlagCounter expects. Taking the bit from `i` keeps rounding from adding up.
        const auto bit = static_cast<size_t>(static_cast<double>(i) * kV21Baud / kSampleRate) % 8;
        // The phase runs on across bits, so a change of frequency makes no jump in the wave.
        phase += radians_per_sample((kFlag >> bit & 1) != 0 ? kV21MarkHz : kV21SpaceHz);
        samples[i] = clip(amplitude * std::sin(phase));
    }
    return samples;
}

double power(std::span<const int16_t> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (const double sample : samples) sum += sample * sample;
    return sum / static_cast<double>(samples.size());
}

// Goertzel's algorithm.
double power_at(std::span<const int16_t> samples, double hz) {
    if (samples.empty()) return 0;
    const double coefficient = 2 * std::cos(radians_per_sample(hz));
    double last = 0;
    double before = 0;
    for (const double sample : samples) {
        const double next = sample + coefficient * last - before;
        before = last;
        last = next;
    }
    const auto count = static_cast<double>(samples.size());
    // Scaled to match power(): a sine of amplitude 1000 over whole periods gives 500,000 in both,
    // so their ratio is the share of that frequency.
    return 2 * (last * last + before * before - coefficient * last * before) / (count * count);
}

double to_dbm0(double power) {
    // The floor keeps silence from reaching the logarithm of 0. Doubled power is the squared peak
    // of a sine, so a peak of 22827 gives 0.
    return 10 * std::log10(std::max(power, 1e-3) * 2 / (kPeakAtZeroDbm0 * kPeakAtZeroDbm0));
}

double share_at(std::span<const int16_t> samples, double hz) {
    constexpr size_t kPiece = 20 * kSamplesPerMs;
    double wanted = 0;
    double all = 0;
    // A rest shorter than 160 samples is left out, so shorter input gives 0.
    for (; samples.size() >= kPiece; samples = samples.subspan(kPiece)) {
        wanted += power_at(samples.first(kPiece), hz);
        all += power(samples.first(kPiece));
    }
    // Over partial periods the estimate can exceed the total, hence the limit of 1.
    return all > 0 ? std::min(wanted / all, 1.0) : 0;
}

}  // namespace gw::sim::audio
