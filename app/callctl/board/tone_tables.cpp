#include "app/callctl/board/tone_tables.h"

#include "app/callctl/registration/registration.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/dspctl/tone_tables.h"

namespace gw::callctl {
namespace {

constexpr size_t kCadenceRecordSize = 10;
constexpr size_t kFrequencyRecordSize = 4;

// The flags of a cadence segment.
constexpr uint8_t kFirstSegment = 0x01;
constexpr uint8_t kAnySegment = 0x03;
constexpr uint8_t kLastSegment = 0x80;

constexpr uint8_t kTablesNeeded = 2;

// The levels are left out until the tones go to the DSP's table.
std::array<dspctl::ToneGenParams, kToneCount> axToneGenParams;
size_t g_oCadenceLen;
uint8_t g_oSetCadence;

// The KORB puts the table first in its body.
std::optional<Bytes> table_of(IeList ies, uint8_t id) {
    const auto first = ies.begin();
    if (first == ies.end() || (*first).id != id) return std::nullopt;
    return (*first).value;
}

void read_cadence(dspctl::ToneGenParams& tone, ByteReader record) {
    const uint8_t unit_ms = record.u8();
    const uint8_t plays = record.u8();
    constexpr uint8_t kContinuous = dspctl::ToneGenParams::kContinuous;
    tone.repeat_count = plays == 0 || plays == kContinuous ? kContinuous : plays - 1;

    uint8_t count = 0;
    for (dspctl::ToneSegment& segment : tone.segments) {
        const uint8_t on = record.u8();
        if (on == 0) break;
        segment.on_ms = unit_ms * on;
        segment.off_ms = unit_ms * record.u8();
        ++count;
    }
    tone.segment_count = std::max<uint8_t>(count, 1);
}

// Appends to the tones defined so far.
void GWLNK_Cadence_Setup(ByteReader records) {
    while (records.remaining() >= kCadenceRecordSize && g_oCadenceLen < kToneCount) {
        read_cadence(axToneGenParams[g_oCadenceLen++], ByteReader{records.bytes(kCadenceRecordSize)});
    }
}

void GWLNK_Frequency_Setup(ByteReader records) {
    g_oCadenceLen = std::min(records.remaining() / kFrequencyRecordSize, kToneCount);
    for (dspctl::ToneGenParams& tone : std::span{axToneGenParams}.first(g_oCadenceLen)) {
        const uint16_t first = records.be16();
        const uint16_t second = records.be16();
        for (dspctl::ToneSegment& segment : std::span{tone.segments}.first(tone.segment_count)) {
            segment.frequency1 = first;
            segment.frequency2 = second;
        }
    }
}

void install(dspctl::ToneGenParams& in_use, const dspctl::ToneGenParams& staged, uint16_t level) {
    in_use.repeat_count = staged.repeat_count;
    in_use.segment_count = staged.segment_count;
    for (size_t i = 0; i < staged.segment_count; ++i) {
        dspctl::ToneSegment& segment = in_use.segments[i];
        segment = staged.segments[i];
        segment.level1 = segment.frequency1 != 0 ? level : 0;
        segment.level2 = segment.frequency2 != 0 ? level : 0;
    }
}

void _ConfigureGWLNK_RingTone(size_t count) {
    std::string levels;
    dspctl::astCountryInfoList_g.update([&](dspctl::CountryTables& countries) {
        for (size_t id = 0; id < count; ++id) {
            const uint8_t level = g_sGWLNKToneRingTbl[id];
            install(countries[0].tones[id], axToneGenParams[id], static_cast<uint16_t>(g_sToneLevelTbl[level]));
            levels += core::format("%d, ", level);
        }
    });
    core::mt_printf("ConfigureGWLNK_RingTone : Cnt=%d\r\n", static_cast<int>(count));
    core::mt_printf("g_sToneLevelTbl : %s", levels.c_str());
}

void count_table() {
    if (++g_oSetCadence < kTablesNeeded) return;
    g_oSetCadence = 0;
    _ConfigureGWLNK_RingTone(g_oCadenceLen);
    complete_registration();
}

}  // namespace

std::array<std::atomic<uint8_t>, kToneCount> g_sGWLNKToneRingTbl;

void set_dtmf_duration(uint16_t milliseconds) {
    dspctl::astCountryInfoList_g.update([milliseconds](dspctl::CountryTables& countries) {
        for (size_t id = dspctl::kFirstDtmfTone; id <= dspctl::kLastDtmfTone; ++id) {
            countries[0].tones[id].segments[0].on_ms = milliseconds;
        }
    });
}

void PSTN_SetToneCadence(IeList ies) {
    ByteReader segment{table_of(ies, GWS_IE_TONE_CADENCE).value_or(Bytes{})};
    const uint8_t flags = segment.u8();
    if ((flags & kAnySegment) == 0) return;

    // A segment that is both first and last is appended too.
    if (flags == kFirstSegment) g_oCadenceLen = 0;
    GWLNK_Cadence_Setup(segment);
    if ((flags & kLastSegment) != 0) count_table();
}

void PSTN_SetToneFrequency(IeList ies) {
    const auto records = table_of(ies, GWS_IE_TONE_FREQUENCY);
    if (!records) return;
    GWLNK_Frequency_Setup(ByteReader{*records});
    count_table();
}

void reset_tone_levels() { std::fill(g_sGWLNKToneRingTbl.begin(), g_sGWLNKToneRingTbl.end(), kDefaultToneLevel); }

void expect_tone_tables() { g_oSetCadence = 0; }

}  // namespace gw::callctl
