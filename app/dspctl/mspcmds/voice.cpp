#include "app/dspctl/mspcmds/voice.h"

#include <algorithm>

#include "app/dspctl/mspcmds/bit_fields.h"

namespace gw::dspctl {
namespace {

constexpr uint16_t kMaxFrequency = 4000;
constexpr uint16_t kMaxToneLevel = 692;

BuiltCommand one_word_command(Function function, std::optional<uint16_t> word) {
    if (!word) return std::nullopt;
    return channel_command(function, {*word});
}

void append_be32(MspCommand& command, uint32_t value) {
    std::array<uint8_t, sizeof value> bytes{};
    store_be32(bytes.data(), value);
    command.octets(bytes);
}

bool valid_segment(const ToneSegment& segment) {
    return std::max(segment.frequency1, segment.frequency2) <= kMaxFrequency &&
           std::max(segment.level1, segment.level2) <= kMaxToneLevel;
}

}  // namespace

BuiltCommand VCORE_VoipVopena(const VoiceOpen& open) {
    const VoiceOperation operation = open.uVoiceOperation;
    if (operation > VoiceOperation::kTdmParticipant) return std::nullopt;
    MspCommand command = channel_command(Function::kVoiceOpen, {raw(operation)});
    if (operation != VoiceOperation::kRtp) return command;

    const auto header = pack(open, kRtpHeaderWord);
    if (!header || open.uRtpHeaderCC > open.csrc.size()) return std::nullopt;
    command.word(*header).word(0).word(0).word(0);  // the sequence number and the time stamp are the DSP's
    append_be32(command, open.uSSRC);
    for (const uint32_t source : std::span{open.csrc}.first(open.uRtpHeaderCC)) append_be32(command, source);
    return command;
}

BuiltCommand VCORE_VoipVceopt(const VoiceOptions& options) {
    const auto first = pack(options, kVoiceOptionsWord0);
    const auto second = pack(options, kVoiceOptionsWord1);
    if (!first || !second || options.packet_interval < 5 || options.packet_interval > 200) return std::nullopt;
    return channel_command(Function::kVoiceOptions, {*first, *second, options.f20})
        .pad_word(make_word(options.f21, options.f22));
}

BuiltCommand VCORE_VoipEchoCancel(const EchoCanceller& canceller) {
    constexpr std::array<uint8_t, 6> kTailLengths{0, 1, 3, 5, 7, 15};
    if (std::count(kTailLengths.begin(), kTailLengths.end(), canceller.tail_length) == 0) return std::nullopt;
    return one_word_command(Function::kEchoCanceller, pack(canceller, kEchoCancellerWord));
}

BuiltCommand VCORE_VoipJbopt(const JitterBuffer& buffer) {
    if (std::max({buffer.j0, buffer.j1, buffer.j2}) > 200 || buffer.j3 < 1000 || buffer.j4 > 1 || buffer.j5 > 500) {
        return std::nullopt;
    }
    return channel_command(Function::kJitterBuffer, {buffer.j0, buffer.j1, buffer.j2, buffer.j3, buffer.j4, buffer.j5});
}

BuiltCommand VCORE_VoipDgain(const DigitalGain& gain) {
    if (std::min(gain.g0, gain.g1) < -140 || std::max(gain.g0, gain.g1) > 60) return std::nullopt;
    return channel_command(Function::kDigitalGain, {static_cast<uint16_t>(gain.g0), static_cast<uint16_t>(gain.g1)});
}

BuiltCommand VCORE_VoipDtmfOpt(const DtmfOptions& options) {
    return one_word_command(Function::kDtmfOptions, pack(options, kDtmfWord));
}

BuiltCommand VCORE_VoipRPPH(const RtpPayloadHeader& header) {
    if (header.r4_to_r8[0] > 63) return std::nullopt;
    const auto& r = header.r0_to_r3;
    return channel_command(Function::kRtpPayloadHeader, {make_word(r[0], r[1]), make_word(r[2], r[3])})
        .words(header.r4_to_r8);
}

MspCommand VCORE_PlTypSet(uint8_t dsp_codec, uint8_t payload_type, PayloadDirection direction) {
    const bool receive = direction == PayloadDirection::kReceive;
    return channel_command(receive ? Function::kReceivePayloadType : Function::kTransmitPayloadType,
                           {make_word(dsp_codec, payload_type)});
}

BuiltCommand VCORE_SetFaxOptions(const FaxOptions& options) {
    const auto first = pack(options, kFaxOptionsWord);
    if (!first || options.x4 > 6) return std::nullopt;
    return channel_command(Function::kFaxOptions, {*first, 0x00FF, low_word((options.x7 & 3) << 3 | (options.x8 & 7))});
}

BuiltCommand VCORE_SetFaxLvl(uint8_t level) {
    if (level > 15) return std::nullopt;
    return channel_command(Function::kFaxLevel, {level});
}

BuiltCommand VCORE_SetToneCtrlOptions(const ToneControl& control) {
    return one_word_command(Function::kToneControl, pack(control, kToneControlWord));
}

BuiltCommand VCORE_SetToneRelayOptions(const ToneRelay& relay) {
    return one_word_command(Function::kToneRelay, pack(relay, kToneRelayWord));
}

BuiltCommand VCORE_StartTonGen(const ToneGenParams& tone) {
    if (tone.direction > 1 || tone.mode > 3 || tone.flag > 1 || tone.segment_count > tone.segments.size()) {
        return std::nullopt;
    }
    const uint16_t control = low_word(tone.repeat_count << 8 | tone.flag << 3 | tone.mode << 1 | tone.direction);
    MspCommand command = channel_command(Function::kStartTone, {control, low_word(tone.w[0] & 0xFF), tone.w[1],
                                                                low_word(tone.w[2] & 0xFF), tone.w[3], 0, 0, 0});
    for (const ToneSegment& segment : std::span{tone.segments}.first(tone.segment_count)) {
        if (!valid_segment(segment)) return std::nullopt;
        command.word(segment.frequency1).word(segment.level1).word(segment.frequency2).word(segment.level2);
        command.word(segment.on_ms).word(segment.off_ms).word(0).word(0);
    }
    return command;
}

MspCommand VCORE_ToneOff(uint16_t parameter) { return channel_command(Function::kToneOff, {parameter}); }

MspCommand VCORE_SendNteCmd(const NteEvent& event) {
    MspCommand command = channel_command(Function::kTelephoneEvent, {low_word(event.first), high_word(event.first)});
    if (low_word(event.second) == 0) return command;
    command.word(low_word(event.second)).word(low_word(event.third)).word(high_word(event.third));
    return command.word(low_word(event.fourth)).word(event.fifth);
}

MspCommand VCORE_VoIPLoopback(LoopbackType type, uint16_t partner_channel) {
    if (type == LoopbackType::kJoin || type == LoopbackType::kJoinAlternate) {
        return channel_command(Function::kLoopback, {raw(type), partner_channel});
    }
    const bool ends_loop =
        type == LoopbackType::kOff || type == LoopbackType::kUnjoin || type == LoopbackType::kUnjoinAlternate;
    return channel_command(Function::kLoopback, {ends_loop ? uint16_t{0} : raw(type)});
}

MspCommand VCORE_ThcModeEnable() { return channel_command(Function::kThcEnable); }

MspCommand VCORE_ThcRedirectRx(uint16_t time_slot) { return channel_command(Function::kThcRedirect, {time_slot}); }

}  // namespace gw::dspctl
