#include "app/dspctl/tone_tables.h"

#include <initializer_list>

namespace gw::dspctl {
namespace {

constexpr uint8_t kContinuous = ToneGenParams::kContinuous;

struct Cadence {
    uint16_t on_ms;
    uint16_t off_ms;
};

// One or two frequencies at one level.
struct Sound {
    uint16_t level;
    uint16_t first;
    uint16_t second = 0;

    [[nodiscard]] constexpr ToneSegment in(Cadence cadence) const {
        return {first, level, second, second != 0 ? level : uint16_t{0}, cadence.on_ms, cadence.off_ms};
    }
};

constexpr ToneGenParams sequence(uint8_t repeat_count, std::initializer_list<ToneSegment> segments) {
    ToneGenParams params{.repeat_count = repeat_count};
    for (const ToneSegment& segment : segments) params.segments[params.segment_count++] = segment;
    return params;
}

constexpr ToneGenParams tone(uint8_t repeat_count, Sound sound, std::initializer_list<Cadence> cadences) {
    ToneGenParams params{.repeat_count = repeat_count};
    for (const Cadence cadence : cadences) params.segments[params.segment_count++] = sound.in(cadence);
    return params;
}

constexpr ToneGenParams flagged(ToneGenParams params) {
    params.flag = 1;
    return params;
}

// The three rising notes of the special information tone (ITU-T E.180).
constexpr ToneGenParams information_tone(uint8_t repeat_count, uint16_t level, uint16_t pause_ms) {
    return sequence(repeat_count, {Sound{level, 950}.in({330, 0}), Sound{level, 1400}.in({330, 0}),
                                   Sound{level, 1800}.in({330, pause_ms})});
}

constexpr ToneGenParams kBeep = flagged(tone(0, {212, 440}, {{300, 300}}));

// ITU-T Q.23: 1 to 9, 0, *, #, A to D.
constexpr ToneSegment dtmf_digit(size_t digit, Cadence cadence) {
    constexpr uint16_t kLow[]{697, 697, 697, 770, 770, 770, 852, 852, 852, 941, 941, 941, 697, 770, 852, 941};
    constexpr uint16_t kHigh[]{1209, 1336, 1477, 1209, 1336, 1477, 1209, 1336,
                               1477, 1336, 1209, 1477, 1633, 1633, 1633, 1633};
    return {kLow[digit], 220, kHigh[digit], 200, cadence.on_ms, cadence.off_ms};
}

constexpr SCountryInfo country_0() {
    constexpr uint16_t kLevel = 232;
    constexpr Sound kBusy{kLevel, 480, 620};
    constexpr Sound kRingBack{kLevel, 440, 480};
    constexpr Sound kRing1{kLevel, 1000, 1020};
    constexpr Sound kRing2{kLevel, 890, 910};
    constexpr Sound kRing3{kLevel, 1260, 1280};
    constexpr Sound kRing4{kLevel, 800, 820};

    SCountryInfo country;
    auto& t = country.tones;
    t[0] = sequence(kContinuous, {ToneSegment{}});
    t[1] = tone(kContinuous, kBusy, {{500, 500}});
    t[2] = tone(kContinuous, kBusy, {{250, 250}});
    t[3] = tone(kContinuous, {kLevel, 620}, {{200, 200}, {200, 200}, {200, 700}});
    t[4] = tone(2, kRing1, {{500, 500}});
    t[5] = tone(kContinuous, kRingBack, {{1000, 3000}});
    t[6] = tone(0, {kLevel, 950}, {{1000, 0}});
    t[7] = tone(1, {kLevel, 950}, {{400, 100}});
    t[8] = tone(2, {kLevel, 950}, {{200, 200}});
    t[9] = tone(0, {kLevel, 1400}, {{1200, 0}});
    t[10] = tone(5, {kLevel, 1400}, {{200, 200}});
    t[11] = t[19] = t[37] = tone(kContinuous, {kLevel, 350, 440}, {{1000, 0}});
    t[12] = tone(kContinuous, {kLevel, 425}, {{320, 30}});
    t[13] = tone(2, {kLevel, 620}, {{200, 200}});
    t[14] = tone(1, {kLevel, 950}, {{100, 200}});
    t[15] = tone(kContinuous, {kLevel, 425}, {{200, 200}, {200, 3400}});
    t[16] = tone(kContinuous, {kLevel, 620}, {{100, 100}});
    t[17] = tone(kContinuous, kRingBack, {{1000, 4000}});
    t[18] = tone(2, {kLevel, 1400}, {{200, 200}});
    t[20] = tone(kContinuous, {kLevel, 425}, {{200, 200}});
    t[21] = tone(0, {kLevel, 425}, {{200, 200}, {200, 1400}});
    t[22] = t[32] = tone(kContinuous, kRing1, {{400, 400}, {400, 2000}});
    t[23] = t[28] = tone(kContinuous, kRing1, {{800, 2400}});
    t[24] = tone(kContinuous, kRing1, {{200, 200}});
    t[25] = tone(0, kRing1, {{400, 2000}});
    t[26] = tone(kContinuous, kRing1, {{200, 600}});
    t[27] = tone(0, kRing1, {{1000, 0}});
    t[29] = tone(kContinuous, kRing2, {{800, 2400}});
    t[30] = tone(kContinuous, kRing3, {{800, 2400}});
    t[31] = tone(kContinuous, kRing4, {{800, 2400}});
    t[33] = tone(kContinuous, kRing2, {{400, 400}, {400, 2000}});
    t[34] = tone(kContinuous, kRing3, {{400, 400}, {400, 2000}});
    t[35] = tone(kContinuous, kRing4, {{400, 400}, {400, 2000}});
    t[36] = tone(kContinuous, {kLevel, 1260, 1633}, {{200, 200}});
    for (size_t id = 38; id <= 48; ++id) t[id] = kBeep;
    for (size_t id = 49; id <= 60; ++id) t[id] = sequence(kContinuous, {dtmf_digit(id - 49, {100, 0})});
    for (size_t id = 61; id <= 64; ++id) t[id] = information_tone(kContinuous, kLevel, 1000);
    for (size_t id = kFirstDtmfTone; id <= kLastDtmfTone; ++id) {
        t[id] = flagged(sequence(0, {dtmf_digit(id - kFirstDtmfTone, {100, 100})}));
    }
    t[81] = flagged(tone(kContinuous, {220, 1100}, {{500, 3000}}));  // fax calling tone
    t[82] = flagged(tone(0, {220, 2100}, {{3000, 0}}));              // fax answer tone
    t[83] = tone(0, {100, 941, 1336}, {{100, 0}});
    return country;
}

constexpr SCountryInfo country_1() {
    constexpr uint16_t kLevel = 100;
    SCountryInfo country{{
        sequence(1, {ToneSegment{}}),
        tone(kContinuous, {kLevel, 480, 620}, {{250, 250}}),
        tone(1, {kLevel, 440}, {{1500, 8000}, {500, 8000}}),
        tone(1, {kLevel, 440}, {{300, 10000}}),
        tone(1, {kLevel, 350, 440}, {{100, 0}, {100, 0}, {0, 100}, {0, 100}}),
        tone(kContinuous, {kLevel, 350}, {{0, 0}}),
        tone(kContinuous, {kLevel, 400}, {{600, 600}}),
        tone(kContinuous, {kLevel, 400, 25}, {{400, 200}, {400, 260}}),
        information_tone(1, kLevel, 0),
        kBeep,
    }};
    country.caller_id = {.mark_hz = 1300, .space_hz = 2100, .level = kLevel, .alerting_tone = 9};  // ITU-T V.23
    return country;
}

constexpr CountryTables kInitialTables{country_0(), country_1()};

}  // namespace

core::Guarded<CountryTables> astCountryInfoList_g{kInitialTables};

std::optional<SCountryInfo> DMGR_GetCountryDefaults(uint32_t country) {
    if (country >= kCountryCount) return std::nullopt;
    return astCountryInfoList_g.update([&](const CountryTables& tables) { return tables[country]; });
}

}  // namespace gw::dspctl
