// Each of the three puts the channel into a mode of its own, loops over frames, and puts the channel back however the
// loop ends.
#include "app/dspctl/mspcmds/speech.h"

#include "app/dspctl/api/call.h"
#include "platform/clock.h"

namespace gw::dspctl {
namespace {

using Frame = std::vector<uint8_t>;

constexpr uint32_t kFrameTimeout = stDCTLConfig_g.response_timeout_seconds;

Step end_with(int status) {
    const auto report = [status](VcoreRequest& back) { return finish(status != 0 ? status : back.status); };
    return send(VCORE_SetChnlMode(ChannelMode::kNormal), report, report);
}

Step end_after_failure(VcoreRequest& request) { return end_with(request.status); }

Step listen_for_speech(uint32_t seconds, Handler then) {
    return listen({Function::kSpeechData, Function::kLastSpeechData}, seconds, std::move(then));
}

// Nothing when the request was woken by something else, or when more pieces are to come.
std::optional<Frame> completed_frame(const VcoreRequest& request, FrameAccumulator& accumulator) {
    const auto piece = first_command(request.answer);
    return piece ? VCORE_HandleFrame(*piece, accumulator) : std::nullopt;
}

void hand_over(const FrameHandler& handler, Frame frame) {
    after_unlock([handler, bytes = std::move(frame)] { handler(bytes); });
}

// A recording's or playing's place among its connection's.
struct Turn {
    SpeechCounts* counts = nullptr;
    uint32_t number = 0;

    [[nodiscard]] bool stopped() const { return counts->stopped >= number; }
};

Turn take_turn(ApiCall& call, SpeechCounts& counts) {
    const Turn turn{&counts, ++counts.started};
    call.request().on_end = [turn](int) { turn.counts->stopped = std::max(turn.counts->stopped, turn.number); };
    return turn;
}

// ---- Recording

struct Recorder {
    Recording wanted;
    Turn turn;
    std::optional<platform::Duration> deadline;
    FrameAccumulator accumulator;
    size_t recorded = 0;

    [[nodiscard]] bool done() const {
        const bool full = !wanted.handler && recorded == wanted.buffer.size();
        return full || turn.stopped() || (deadline && platform::monotonic() >= *deadline);
    }

    void take(Frame frame) {
        recorded += wanted.handler ? frame.size() : copy_bytes(wanted.buffer.subspan(recorded), frame);
        if (wanted.bytes_recorded != nullptr) *wanted.bytes_recorded = recorded;
        if (wanted.handler) hand_over(wanted.handler, std::move(frame));
    }
};

Step record(const std::shared_ptr<Recorder>& recorder) {
    if (recorder->done()) return end_with(0);
    return listen_for_speech(kFrameTimeout, [recorder](VcoreRequest& woken) {
        if (auto frame = completed_frame(woken, recorder->accumulator)) recorder->take(std::move(*frame));
        return woken.status == DCTL_ERR_TIMEOUT ? end_after_failure(woken) : record(recorder);
    });
}

Step start_recording(const std::shared_ptr<Recorder>& recorder) {
    if (const uint32_t limit = recorder->wanted.time_limit_seconds; limit != 0) {
        recorder->deadline = platform::monotonic() + std::chrono::seconds{limit};
    }
    return send(
        VCORE_SetFlowControl(), [recorder](VcoreRequest&) { return record(recorder); }, end_after_failure);
}

// ---- Playing

struct Player {
    FrameSource source;
    Turn turn;
    std::optional<Frame> next;  // empty at the end of the speech
    uint32_t played = 0;
};

FrameSource source_of(Bytes data) {
    return [copy = Frame(data.begin(), data.end()), offset = size_t{0}](MutableBytes frame) mutable {
        const size_t size = copy_bytes(frame, Bytes{copy}.subspan(offset));
        offset += size;
        return size;
    };
}

// The source is the application's, so it is asked one frame ahead and outside the lock.
void fetch_frame(const std::shared_ptr<Player>& player) {
    after_unlock([player] {
        Frame frame(kHostFrameSize);
        frame.resize(std::min(player->source(frame), kHostFrameSize));
        const EngineLock lock;
        player->next = std::move(frame);
    });
}

Step play(const std::shared_ptr<Player>& player);

Step play_next_frame(VcoreRequest& request, const std::shared_ptr<Player>& player) {
    const Frame frame = *std::exchange(player->next, std::nullopt);
    if (frame.empty()) {
        return end_with(
            VCORE_SendIndToMsp(request.channel(), kLibraryMessage, VCORE_SendDataInd(player->played).bytes()));
    }
    player->played += static_cast<uint32_t>(frame.size());
    fetch_frame(player);
    return send(
        VCORE_SendData(frame), [player](VcoreRequest&) { return play(player); }, end_after_failure);
}

// The DSP keeps asking for a frame until it gets one.
Step play(const std::shared_ptr<Player>& player) {
    if (player->turn.stopped()) return end_with(0);
    return listen({Function::kFlowControl}, kFrameTimeout, [player](VcoreRequest& woken) {
        if (woken.status == DCTL_ERR_TIMEOUT) return end_after_failure(woken);
        return woken.status == 0 && player->next ? play_next_frame(woken, player) : play(player);
    });
}

// ---- Converting: each frame comes back before the next is sent

struct Converter {
    FrameSource source;
    FrameHandler output;
    bool all_at_once = false;
    FrameAccumulator accumulator;
    Frame collected;
};

Step convert(const std::shared_ptr<Converter>& converter);

Step await_converted(const std::shared_ptr<Converter>& converter) {
    return listen_for_speech(kFrameTimeout, [converter](VcoreRequest& woken) {
        if (woken.status == DCTL_ERR_TIMEOUT) return end_after_failure(woken);
        const auto frame = completed_frame(woken, converter->accumulator);
        if (!frame) return await_converted(converter);

        converter->collected.insert(converter->collected.end(), frame->begin(), frame->end());
        if (!converter->all_at_once) hand_over(converter->output, std::exchange(converter->collected, {}));
        return convert(converter);
    });
}

Step convert(const std::shared_ptr<Converter>& converter) {
    std::array<uint8_t, kHostFrameSize> frame{};
    if (const size_t size = converter->source(frame); size != 0) {
        const auto then = [converter](VcoreRequest&) { return await_converted(converter); };
        return send(VCORE_SendData(Bytes{frame}.first(size)), then, end_after_failure);
    }
    if (converter->all_at_once) hand_over(converter->output, std::move(converter->collected));
    return end_with(0);
}

// ---- What the operations share

void find_speech_connection(ApiCall& call, uint32_t connection) {
    call.find_connection(connection, "Invalid Conn id %u\n");
    call.require_up("Device %u is not up\n");
    call.require(call.ok() && call.channel().destructions == 0, DCTL_ERR_CONN_DESTROYING,
                 "Connection %u is being destroyed\n", connection);
}

// The DSP's code for a coding.
uint8_t require_coding(ApiCall& call, const char* operation, uint32_t coding) {
    call.require(coding < kCodecCount, DCTL_ERR_INVALID_PARAM, "%s:Invalid coding scheme %u\n", operation, coding);
    if (!call.ok()) return 0;
    const SCodecCaps& codec = call.device().config->codecs[coding];
    call.require(codec.supported, DCTL_ERR_INVALID_PARAM, "%s:Invalid coding type for device\n", operation);
    return codec.dsp_code;
}

MspCommand require_format(ApiCall& call, const char* operation, ChannelMode mode, const SpeechFormat& format) {
    call.require(format.host <= MediaHost::kSeparateHost, DCTL_ERR_INVALID_PARAM, "%s:Invalid MediaHost %d\n",
                 operation, raw(format.host));
    call.require(format.side <= SpeechSide::kPacket, DCTL_ERR_INVALID_PARAM, "%s:Invalid Source type %d\n", operation,
                 raw(format.side));
    return VCORE_SetChnlMode(mode, format.side, require_coding(call, operation, format.coding));
}

Handler entering(const MspCommand& mode, MediaHost host, const Handler& then) {
    Handler set_mode = [=](VcoreRequest&) { return send(mode, then); };
    if (host == MediaHost::kControlHost) return set_mode;
    return [=](VcoreRequest&) { return send(VCORE_SetMediaHost(host), set_mode); };
}

int stop_oldest(ApiCall& call, uint32_t connection, SpeechCounts VcoreChannel::*which, int error, const char* text) {
    call.find_connection(connection, "Invalid Conn id %u\n");
    if (!call.ok()) return call.status();

    SpeechCounts& counts = call.channel().*which;
    call.require(counts.stopped < counts.started, error, "%s", text);
    if (!call.ok()) return call.status();
    ++counts.stopped;
    VCORE_RecPlayTerminator(call.channel());
    return 0;
}

}  // namespace

int DCTL_StartRecording(uint32_t connection, const SpeechFormat& format, const Recording& recording,
                        DctlRequest request) {
    ApiCall call{"DCTL_StartRecording", request};
    call.require(recording.handler || !recording.buffer.empty(), DCTL_ERR_INVALID_PARAM,
                 "DCTL_StartRecording:Pointer to buffer and frame handler function both are NULL\n");
    find_speech_connection(call, connection);
    const MspCommand mode = require_format(call, "DCTL_StartRecording", ChannelMode::kRecord, format);
    if (!call.ok()) return call.status();

    if (recording.bytes_recorded != nullptr) *recording.bytes_recorded = 0;
    const auto recorder = std::make_shared<Recorder>(Recorder{recording, take_turn(call, call.channel().recordings)});
    return call.run(entering(mode, format.host, [recorder](VcoreRequest&) { return start_recording(recorder); }));
}

int DCTL_StartPlaying(uint32_t connection, const SpeechFormat& format, const FrameSource& source, Bytes data,
                      DctlRequest request) {
    ApiCall call{"DCTL_StartPlaying", request};
    call.require(source || !data.empty(), DCTL_ERR_INVALID_PARAM,
                 "DCTL_StartPlaying:Pointer to buffer and frame handler function both are NULL\n");
    find_speech_connection(call, connection);
    const MspCommand mode = require_format(call, "DCTL_StartPlaying", ChannelMode::kPlay, format);
    if (!call.ok()) return call.status();

    const auto player =
        std::make_shared<Player>(Player{source ? source : source_of(data), take_turn(call, call.channel().playings)});
    return call.run(entering(mode, format.host, [player](VcoreRequest&) {
        fetch_frame(player);
        return play(player);
    }));
}

int DCTL_StopRecording(uint32_t connection) {
    ApiCall call{"DCTL_StopRecording"};
    return stop_oldest(call, connection, &VcoreChannel::recordings, DCTL_ERR_NO_RECORDING,
                       "DCTL_StopRecording: No start recording called w.r.t. to stop recording\n");
}

int DCTL_StopPlaying(uint32_t connection) {
    ApiCall call{"DCTL_StopPlaying"};
    return stop_oldest(call, connection, &VcoreChannel::playings, DCTL_ERR_NO_PLAYING,
                       "DCTL_StopPlaying: No Start_Playing called w.r.t. to stop playing\n");
}

int DCTL_ConvertHostSpeechData(uint32_t connection, Bytes data, uint32_t from_coding, uint32_t to_coding,
                               const FrameHandler& output, bool all_at_once, DctlRequest request) {
    constexpr char kName[] = "DCTL_ConvertHostSpeechData";
    ApiCall call{kName, request};
    call.require(output && !data.empty(), DCTL_ERR_NULL_POINTER, "NULL pointer passed\n");
    find_speech_connection(call, connection);
    const uint8_t from = require_coding(call, kName, from_coding);
    const uint8_t to = require_coding(call, kName, to_coding);

    const auto converter = std::make_shared<Converter>(Converter{source_of(data), output, all_at_once});
    return call.run(entering(VCORE_SetChnlMode(ChannelMode::kConvert, {}, from, to), MediaHost::kControlHost,
                             [converter](VcoreRequest&) { return convert(converter); }));
}

}  // namespace gw::dspctl
