// The tones that DCTL_StartTone plays, and the caller-id settings, by country.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "app/core/guarded.h"

namespace gw::dspctl {

struct ToneSegment {
    uint16_t frequency1 = 0;  // Hz, at most 4000
    uint16_t level1 = 0;      // at most 692
    uint16_t frequency2 = 0;  // 0 for a single tone
    uint16_t level2 = 0;
    uint16_t on_ms = 0;
    uint16_t off_ms = 0;
};

struct ToneGenParams {
    static constexpr uint8_t kContinuous = 255;

    uint32_t direction = 0;  // DCTL_StartTone fills it in its copy
    std::array<uint16_t, 4> w{};
    uint8_t mode = 0;
    uint8_t flag = 0;
    uint8_t repeat_count = 0;
    uint8_t segment_count = 0;
    std::array<ToneSegment, 4> segments{};
};

inline constexpr size_t kCountryCount = 2;
inline constexpr size_t kToneCount = 84;

// In country 0 these sixteen are the DTMF digits 1 to 9, 0, *, #, A to D.
inline constexpr size_t kFirstDtmfTone = 65;
inline constexpr size_t kLastDtmfTone = 80;

// The modem burst that carries a caller id. The initial values are Bell 202's.
struct CallerIdParams {
    uint16_t mark_hz = 1200;
    uint16_t space_hz = 2200;
    uint16_t baud = 1200;
    uint16_t level = 232;
    uint16_t seizure_bits = 300;
    uint16_t mark_bits = 180;
    uint16_t delay_ms = 500;
    uint8_t alerting_tone = 38;  // an id below kToneCount
};

struct SCountryInfo {
    std::array<ToneGenParams, kToneCount> tones{};
    CallerIdParams caller_id;
};
using CountryTables = std::array<SCountryInfo, kCountryCount>;

// Call control and the console rewrite entries of country 0.
extern core::Guarded<CountryTables> astCountryInfoList_g;

// A copy; nothing for an unknown country.
[[nodiscard]] std::optional<SCountryInfo> DMGR_GetCountryDefaults(uint32_t country);

}  // namespace gw::dspctl
