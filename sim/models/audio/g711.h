// ITU-T G.711 companding, between 16-bit linear samples and the bytes of a B channel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/bytes.h"

namespace gw::sim::audio {

inline constexpr unsigned kSampleRate = 8000;
inline constexpr unsigned kSamplesPerMs = kSampleRate / 1000;

enum class Law : uint8_t { kALaw, kMuLaw };

using Samples = std::vector<int16_t>;

[[nodiscard]] uint8_t encode(Law law, int16_t sample);
[[nodiscard]] int16_t decode(Law law, uint8_t code);

[[nodiscard]] std::vector<uint8_t> encode(Law law, std::span<const int16_t> samples);
[[nodiscard]] Samples decode(Law law, Bytes codes);

// Between equal laws the bytes stay as they are.
[[nodiscard]] std::vector<uint8_t> transcode(Law from, Law to, Bytes codes);

[[nodiscard]] constexpr uint8_t silence(Law law) { return law == Law::kALaw ? 0xD5 : 0xFF; }

}  // namespace gw::sim::audio
