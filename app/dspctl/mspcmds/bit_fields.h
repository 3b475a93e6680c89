// Where the small fields of a record lie in a command's words. One table serves to build a command and to read it back.
#pragma once

#include "app/dspctl/devices/parameters.h"
#include "app/dspctl/mspcmds/command.h"

namespace gw::dspctl {

template <typename Record>
struct BitField {
    uint8_t Record::*member;
    uint8_t shift;
    uint8_t width = 1;
};

// Nothing when a value is too wide for its place.
template <typename Record, size_t N>
std::optional<uint16_t> pack(const Record& record, const BitField<Record> (&layout)[N]) {
    uint16_t word = 0;
    for (const auto& field : layout) {
        const uint8_t value = record.*field.member;
        if (value >> field.width != 0) return std::nullopt;
        word = low_word(word | value << field.shift);
    }
    return word;
}

// Without a word the fields stay as they are.
template <typename Record, size_t N>
void unpack(std::optional<uint16_t> word, const BitField<Record> (&layout)[N], Record& record) {
    if (!word) return;
    for (const auto& field : layout) {
        record.*field.member = static_cast<uint8_t>(*word >> field.shift & ((1 << field.width) - 1));
    }
}

// The command's words are little-endian, so the first byte of the RTP header is the low one.
inline constexpr BitField<VoiceOpen> kRtpHeaderWord[]{
    {&VoiceOpen::uRtpHeaderV, 6, 2},  {&VoiceOpen::uRtpHeaderP, 5},     {&VoiceOpen::uRtpHeaderX, 4},
    {&VoiceOpen::uRtpHeaderCC, 0, 4}, {&VoiceOpen::uRtpHeaderPT, 8, 7},
};

inline constexpr BitField<VoiceOptions> kVoiceOptionsWord0[]{
    {&VoiceOptions::packet_interval, 8, 8}, {&VoiceOptions::f1, 6, 2}, {&VoiceOptions::f2, 5}, {&VoiceOptions::f3, 4},
    {&VoiceOptions::disabled, 3},           {&VoiceOptions::f5, 2},    {&VoiceOptions::f6, 1}, {&VoiceOptions::law, 0},
};
inline constexpr BitField<VoiceOptions> kVoiceOptionsWord1[]{
    {&VoiceOptions::f8, 15},    {&VoiceOptions::f9, 14},    {&VoiceOptions::f10, 13},   {&VoiceOptions::f11, 10, 3},
    {&VoiceOptions::f12, 9},    {&VoiceOptions::f13, 8},    {&VoiceOptions::f14, 7},    {&VoiceOptions::f15, 6},
    {&VoiceOptions::f16, 4, 2}, {&VoiceOptions::f18, 2, 2}, {&VoiceOptions::f19, 0, 2},
};
inline constexpr BitField<VoiceOptions> kVoiceOptionsPadWord[]{{&VoiceOptions::f21, 8, 8}, {&VoiceOptions::f22, 0, 8}};

inline constexpr BitField<DtmfOptions> kDtmfWord[]{
    {&DtmfOptions::d0, 5}, {&DtmfOptions::d1, 4}, {&DtmfOptions::d2, 3},
    {&DtmfOptions::d3, 2}, {&DtmfOptions::d4, 1}, {&DtmfOptions::d5, 0},
};

inline constexpr BitField<EchoCanceller> kEchoCancellerWord[]{
    {&EchoCanceller::e0, 15},
    {&EchoCanceller::e1, 14},
    {&EchoCanceller::e2, 12},
    {&EchoCanceller::e3, 11},
    {&EchoCanceller::e4, 10},
    {&EchoCanceller::e5, 9},
    {&EchoCanceller::e6, 8},
    {&EchoCanceller::e7, 7},
    {&EchoCanceller::e9, 6},
    {&EchoCanceller::e8, 4},
    {&EchoCanceller::tail_length, 0, 4},
};

inline constexpr BitField<ToneControl> kToneControlWord[]{
    {&ToneControl::t0, 7}, {&ToneControl::t1, 6}, {&ToneControl::t2, 5}, {&ToneControl::t3, 4},
    {&ToneControl::t4, 3}, {&ToneControl::t5, 2}, {&ToneControl::t6, 1}, {&ToneControl::t7, 0},
};

inline constexpr BitField<ToneRelay> kToneRelayWord[]{{&ToneRelay::u0, 8}, {&ToneRelay::u1, 4}, {&ToneRelay::u2, 0}};

inline constexpr BitField<FaxOptions> kFaxOptionsWord[]{
    {&FaxOptions::x0, 14, 2}, {&FaxOptions::x1, 13}, {&FaxOptions::x2, 11, 2}, {&FaxOptions::x3, 8, 3},
    {&FaxOptions::x4, 3, 3},  {&FaxOptions::x5, 1},  {&FaxOptions::x6, 0},
};

}  // namespace gw::dspctl
