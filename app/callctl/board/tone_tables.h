// The KORB defines every tone at registration: first the cadences, then the frequencies. They are collected here and
// go to the DSP library's table when both have come.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

inline constexpr size_t kToneCount = 82;
inline constexpr uint8_t kMaxLevel = 46;
inline constexpr uint8_t kDefaultToneLevel = 17;

// The DSP's level for each level index.
inline constexpr std::array<int16_t, kMaxLevel + 1> g_sToneLevelTbl = [] {
    std::array<int16_t, kMaxLevel + 1> levels{};
    for (int index = 0; index <= kMaxLevel; ++index)
        levels[index] = static_cast<int16_t>(std::max(402 - 10 * index, 62));
    return levels;
}();

// The level index of each tone, at most kMaxLevel.
extern std::array<std::atomic<uint8_t>, kToneCount> g_sGWLNKToneRingTbl;

// How long the DTMF tones sound. Any thread.
void set_dtmf_duration(uint16_t milliseconds);

void PSTN_SetToneCadence(IeList ies);
void PSTN_SetToneFrequency(IeList ies);

void reset_tone_levels();

// A new registration must bring both tables, whatever one that broke off has brought.
void expect_tone_tables();

}  // namespace gw::callctl
