// A port's digital gain, in levels of 1 dB.
#pragma once

#include <algorithm>
#include <atomic>

#include "app/callctl/voice/port.h"

namespace gw::callctl {

inline constexpr uint8_t kUnityGainLevel = 34;
inline constexpr uint8_t kMaxGainLevel = 46;

// Tenths of a dB by level, from -14 dB to +6 dB.
inline constexpr auto g_GainLevel = [] {
    std::array<int16_t, kMaxGainLevel + 1> values{};
    for (int level = 0; level <= kMaxGainLevel; ++level) {
        values[static_cast<size_t>(level)] = static_cast<int16_t>(std::clamp((level - kUnityGainLevel) * 10, -140, 60));
    }
    return values;
}();
inline constexpr auto g_GainTxLevel = g_GainLevel;

// The receive level in use, which a new connection starts with. The board attributes set it too.
extern PerPort<std::atomic<uint8_t>> g_oCurrentGain;

// A level above the table counts as the highest. Level 0 sends nothing.
void Set_PassThru_Gain(Port port, uint8_t level);

// Level 0 repeats the value that was last kept.
void Set_PassThru_TxGain(Port port, uint8_t level, bool keep);

void Set_PassThru_ECGain(Port port, uint8_t level);

// The levels to add to a DTMF digit so that the receive gain leaves its loudness as configured.
[[nodiscard]] int gain_correction(Port port);

void reset_gain(Port port);

}  // namespace gw::callctl
