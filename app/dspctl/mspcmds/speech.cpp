#include "app/dspctl/mspcmds/speech.h"

#include <algorithm>
#include <utility>

namespace gw::dspctl {

MspCommand VCORE_SetChnlMode(ChannelMode mode, SpeechSide side, uint8_t coding, uint8_t to_coding) {
    return channel_command(Function::kChannelMode, {make_word(raw(side), raw(mode)), make_word(to_coding, coding)});
}

MspCommand VCORE_SetMediaHost(MediaHost host) { return channel_command(Function::kMediaHost, {raw(host)}); }

MspCommand VCORE_SetFlowControl() { return channel_command(Function::kFlowControl, {1}); }

BuiltCommand VCORE_SendData(Bytes frame) {
    if (frame.size() > kHostFrameSize) return std::nullopt;
    return channel_command(Function::kLastSpeechData, {0, static_cast<uint16_t>(frame.size())}).octets(frame);
}

MspCommand VCORE_SendDataInd(uint32_t total_bytes) {
    return {MSP_CLASS_VOIP,
            MSP_TYPE_IND_TO_MSP,
            raw(Function::kLastSpeechData),
            {low_word(total_bytes), high_word(total_bytes)}};
}

std::optional<std::vector<uint8_t>> VCORE_HandleFrame(const MspCommandView& piece, FrameAccumulator& frame) {
    ByteReader in{piece.parameter_bytes()};
    if (frame.at_header) {
        in.skip(sizeof(uint16_t));
        frame.size = in.le16();
    }
    const Bytes data = in.bytes(std::min(in.remaining(), frame.size - frame.bytes.size()));
    frame.bytes.insert(frame.bytes.end(), data.begin(), data.end());

    frame.at_header = Function{piece.function} == Function::kLastSpeechData;
    if (!frame.at_header) return std::nullopt;
    return std::exchange(frame.bytes, {});
}

}  // namespace gw::dspctl
