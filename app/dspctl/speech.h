// Speech between a connection and the host: recording, playing and converting. Call control uses none of it.
//
// Each is one request, which holds the connection's queue until it ends. A coding is an index of the device's codec
// table. The handlers run on the DSP receive thread without any lock of the library, and must not wait for the DSP.
#pragma once

#include <functional>

#include "app/dspctl/dctl.h"

namespace gw::dspctl {

enum class SpeechSide : uint8_t { kTdm = 0, kPacket = 1 };
enum class MediaHost : uint8_t { kControlHost = 0, kSeparateHost = 1 };

struct SpeechFormat {
    SpeechSide side = SpeechSide::kTdm;
    uint32_t coding = 0;
    MediaHost host = MediaHost::kControlHost;
};

// Takes a frame, which is valid during the call.
using FrameHandler = std::function<void(Bytes frame)>;

// Fills a frame and returns its size; 0 at the end.
using FrameSource = std::function<size_t(MutableBytes frame)>;

// The frames go to the handler or, without one, into the buffer. The buffer and the count must outlive the request.
struct Recording {
    FrameHandler handler;
    MutableBytes buffer;
    size_t* bytes_recorded = nullptr;
    uint32_t time_limit_seconds = 0;  // 0: none
};

// Ends with 0 when the buffer is full, when the time is over, or when it is stopped.
[[nodiscard]] int DCTL_StartRecording(uint32_t connection, const SpeechFormat& format, const Recording& recording,
                                      DctlRequest request = {});

// Plays what the source gives or, without one, a copy of the data.
[[nodiscard]] int DCTL_StartPlaying(uint32_t connection, const SpeechFormat& format, const FrameSource& source,
                                    Bytes data, DctlRequest request = {});

// These stop the oldest one, and return without waiting for its end.
[[nodiscard]] int DCTL_StopRecording(uint32_t connection);
[[nodiscard]] int DCTL_StopPlaying(uint32_t connection);

// The output gets each converted frame, or with `all_at_once` the whole result.
[[nodiscard]] int DCTL_ConvertHostSpeechData(uint32_t connection, Bytes data, uint32_t from_coding, uint32_t to_coding,
                                             const FrameHandler& output, bool all_at_once, DctlRequest request = {});

}  // namespace gw::dspctl
