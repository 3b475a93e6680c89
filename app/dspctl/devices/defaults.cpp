#include "app/dspctl/devices/defaults.h"

#include <algorithm>

namespace gw::dspctl {
namespace {

constexpr size_t kDeviceTypes = 3;

struct CodecRow {
    uint8_t payload_type;
    std::array<SCodecCaps, kDeviceTypes> by_device_type;
};

constexpr SCodecCaps yes(uint8_t code, IntervalRange first = {}, IntervalRange second = {}) {
    return {true, code, {first, second}};
}
constexpr SCodecCaps no(uint8_t code = 0) { return {false, code}; }

constexpr CodecRow everywhere(uint8_t payload_type, SCodecCaps caps) { return {payload_type, {caps, caps, caps}}; }

// Device type 0 cannot send these more often than every 20 ms.
constexpr CodecRow sample_based(uint8_t payload_type, uint8_t code) {
    return {payload_type, {yes(code, {20, 30}), yes(code, {5, 30}), yes(code, {5, 30})}};
}

constexpr CodecRow not_on_type_0(uint8_t code) {
    return {kNoPayloadType, {no(code), yes(code, {20, 30}), yes(code, {20, 30})}};
}

constexpr std::array<CodecRow, kCodecCount> kCodecs{{
    /*  0 */ sample_based(0, 4),
    /*  1 */ everywhere(19, yes(0)),
    /*  2 */ sample_based(2, 9),
    /*  3 */ not_on_type_0(19),
    /*  4 */ everywhere(4, yes(6, {30, 30}, {60, 60})),
    /*  5 */ everywhere(96, yes(1)),
    /*  6 */ everywhere(97, yes(2)),
    /*  7 */ sample_based(kNoPayloadType, 12),
    /*  8 */ sample_based(8, 5),
    /*  9 */ everywhere(98, yes(3)),
    /* 10 */ sample_based(kNoPayloadType, 13),
    /* 11 */ sample_based(kNoPayloadType, 14),
    /* 12 */ sample_based(kNoPayloadType, 15),
    /* 13 */ sample_based(kNoPayloadType, 16),
    /* 14 */ sample_based(kNoPayloadType, 17),
    /* 15 */ everywhere(15, yes(7, {5, 30})),
    /* 16 */ not_on_type_0(20),
    /* 17 */ everywhere(kNoPayloadType, yes(21)),
    /* 18 */ {18, {yes(8, {10, 80}), yes(8, {10, 30}), yes(8, {10, 30})}},
    /* 19 */ not_on_type_0(22),
    /* 20 */ not_on_type_0(23),
    /* 21 */ not_on_type_0(24),
    /* 22 */ {13, {yes(25), no(), yes(25)}},
    /* 23 */ {kNoPayloadType, {yes(26), no(), yes(26)}},
    /* 24 */ {kNoPayloadType, {no(27), yes(26, {10, 30}), yes(27, {10, 30})}},
    /* 25 */ {100, {yes(28), yes(27), yes(28)}},
    /* 26 */ {kNoPayloadType, {yes(30), no(), yes(30)}},
    /* 27 */ {3, {no(), yes(11), no(11)}},
    /* 28 */ {kNoPayloadType, {no(), yes(25), no()}},
    /* 29 */ {kNoPayloadType, {no(), yes(28), no()}},
    /* 30 */ {kNoPayloadType, {no(), yes(29), no()}},
    /* 31 */ {kNoPayloadType, {no(), yes(30), no()}},
}};

constexpr MemoryRegion kSmallMemory[]{{0, 0x1000000}, {0x9000000, 0x2000}, {0x8000000, 0x100000}};
constexpr MemoryRegion kLargeMemory[]{{0, 0x1000000}, {0x9000000, 0x22000}, {0x8000000, 0x180000}, {0xA00000, 0x20000}};

constexpr SDeviceConfig DMGR_SetDCTLDeviceConfig(size_t device_type, std::span<const MemoryRegion> memory) {
    SDeviceConfig config{.memory = memory};
    for (size_t codec = 0; codec < kCodecCount; ++codec)
        config.codecs[codec] = kCodecs[codec].by_device_type[device_type];
    return config;
}

constexpr std::array<SDeviceConfig, kDeviceTypes> astDeviceConfig_g{
    DMGR_SetDCTLDeviceConfig(0, kSmallMemory),
    DMGR_SetDCTLDeviceConfig(1, kLargeMemory),
    DMGR_SetDCTLDeviceConfig(2, kSmallMemory),
};

constexpr SVoIPChnlParams DMGR_SetVoIPDefaults() {
    SVoIPChnlParams params;
    for (size_t codec = 0; codec < kCodecCount; ++codec) params.payload_types[codec] = kCodecs[codec].payload_type;
    return params;
}

constexpr SFoIPChnlParams DMGR_SetFoIPDefaults() {
    SFoIPChnlParams params;
    params.stVopena = {.uVoiceOperation = VoiceOperation::kClosed, .uRtpHeaderV = 0, .uSSRC = 0};
    params.stVceParams.f6 = 0;
    params.stVceParams.f9 = 0;
    return params;
}

constexpr SVoIPChnlParams stVoipDefaultParams_g = DMGR_SetVoIPDefaults();
constexpr SFoIPChnlParams stFoipDefaultParams_g = DMGR_SetFoIPDefaults();

template <typename Params>
Params with_law(Params params, uint8_t law) {
    params.stVceParams.law = law;
    return params;
}

}  // namespace

ChannelParams DMGR_GetChnlDefaults(ConnectionType type, uint8_t law) {
    if (type == ConnectionType::kVoip) return with_law(stVoipDefaultParams_g, law);
    if (type == ConnectionType::kFoip) return with_law(stFoipDefaultParams_g, law);
    return {};
}

bool SCodecCaps::allows(uint8_t milliseconds) const {
    if (intervals[0].maximum == 0) return true;
    return std::any_of(intervals.begin(), intervals.end(), [&](IntervalRange range) {
        return range.maximum != 0 && range.minimum <= milliseconds && milliseconds <= range.maximum;
    });
}

const SDeviceConfig* DMGR_GetDCTLDeviceConfig(uint8_t device_type) {
    return device_type < kDeviceTypes ? &astDeviceConfig_g[device_type] : nullptr;
}

}  // namespace gw::dspctl
