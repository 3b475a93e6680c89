// Commands that carry speech between a channel and the host.
//
// In both directions a frame travels as any number of kSpeechData commands and a kLastSpeechData. The first of them
// begins with two words: a reserved one and the frame's size in bytes.
#pragma once

#include "app/dspctl/mspcmds/command.h"
#include "app/dspctl/speech.h"

namespace gw::dspctl {

enum class ChannelMode : uint8_t { kNormal = 0, kRecord = 1, kPlay = 2, kConvert = 3 };

// The codings are the DSP's own codes; the second counts only for a conversion.
[[nodiscard]] MspCommand VCORE_SetChnlMode(ChannelMode mode, SpeechSide side = {}, uint8_t coding = 0,
                                           uint8_t to_coding = 0);
[[nodiscard]] MspCommand VCORE_SetMediaHost(MediaHost host);

// Lets the recorded frames flow. As an indication, the same code asks for the next frame to play.
[[nodiscard]] MspCommand VCORE_SetFlowControl();

// The host's frames are 20 ms of G.711, and so fit one command.
inline constexpr size_t kHostFrameSize = 160;
[[nodiscard]] BuiltCommand VCORE_SendData(Bytes frame);

// Tells the DSP that no more frames follow, and how many bytes there were. It has no answer.
[[nodiscard]] MspCommand VCORE_SendDataInd(uint32_t total_bytes);

struct FrameAccumulator {
    bool at_header = true;
    size_t size = 0;
    std::vector<uint8_t> bytes;
};

// Adds a piece, and gives the frame once its last piece has come.
[[nodiscard]] std::optional<std::vector<uint8_t>> VCORE_HandleFrame(const MspCommandView& piece,
                                                                    FrameAccumulator& frame);

}  // namespace gw::dspctl
