// Making and measuring tones, at 8000 samples a second. Levels are in dBm0.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "sim/models/audio/g711.h"

namespace gw::sim::audio {

struct Sine {
    double hz = 0;
    double level = -10;
};

// The DTMF keypad of ITU-T Q.23, row by row.
inline constexpr std::array<double, 4> kDtmfRows{697, 770, 852, 941};
inline constexpr std::array<double, 4> kDtmfColumns{1209, 1336, 1477, 1633};
inline constexpr std::string_view kDtmfKeys = "123A456B789C*0#D";

// The calling and the answer tone of T.30, and the second channel of V.21.
inline constexpr double kCngHz = 1100;
inline constexpr double kAnsHz = 2100;
inline constexpr double kV21MarkHz = 1650;
inline constexpr double kV21SpaceHz = 1850;
inline constexpr double kV21Baud = 300;

// `count` samples of the sum of the sines, from sample number `first` on, so that pieces join without a click.
[[nodiscard]] Samples tone(std::initializer_list<Sine> sines, size_t count, uint64_t first = 0);

// Silence for a character that is no key.
[[nodiscard]] Samples dtmf(char key, size_t count, double level = -10);

// The HDLC flags with which a fax machine opens each V.21 transmission.
[[nodiscard]] Samples v21_flags(size_t count, double level = -10);

// The mean square of all that the samples hold, and of their component at `hz`.
[[nodiscard]] double power(std::span<const int16_t> samples);
[[nodiscard]] double power_at(std::span<const int16_t> samples, double hz);
[[nodiscard]] double to_dbm0(double power);

// The part of the whole power that lies at `hz`, from 0 to 1. It is taken over pieces of 20 ms, so a lost packet
// costs only its own time. 0 for silence.
[[nodiscard]] double share_at(std::span<const int16_t> samples, double hz);

}  // namespace gw::sim::audio
