/*
 * Moves G.711 speech between the host's commands and a time slot. configure() sets the use and
 * takes in the host's frames, and run() exchanges one stretch of samples with the slot. Both leave
 * their messages for the host in a list that take_indications() hands over and empties.
 */
#include "sim/models/dsp/host_speech.h"

#include <algorithm>
#include <utility>

#include "sim/models/dsp/functions.h"

namespace gw::sim::dsp {
namespace {

// Longer than a message, so a recorded frame comes in two pieces.
constexpr size_t kRecordedFrame = 40 * audio::kSamplesPerMs;
// As parameters of one command these give a Length of 252, which still fits its single byte. A
// recorded frame of 320 octets makes 162 words with its two leading ones, so it goes as 122 and
// 40.
constexpr size_t kWordsInPiece = 122;

// The host is asked for more while less than this is left to play.
constexpr size_t kPlayAhead = 20 * audio::kSamplesPerMs;

std::optional<audio::Law> law_of_codec(unsigned code) {
    if (code == 4) return audio::Law::kMuLaw;
    if (code == 5) return audio::Law::kALaw;
    return std::nullopt;
}

}  // namespace

Status HostSpeech::configure(const Command& command) {
    if (command.function == function::kChannelMode) return set_mode(command);
    if (command.function == function::kLastSpeech) return receive_frame(command);
    flowing_ = command.parameter(0) != 0;
    return Status::kOk;
}

// What is left to play is still played.
Status HostSpeech::set_mode(const Command& command) {
    const Use use{static_cast<uint8_t>(command.parameter(0))};
    const bool on_slot_side = command.parameter(0) >> 8 == 0;
    const auto law = law_of_codec(command.parameter(1) & 0xFF);
    // Only conversion reads the second codec; for the other uses that byte may hold anything.
    const auto converted_law = use == Use::kConvert ? law_of_codec(command.parameter(1) >> 8) : law;
    if (use != Use::kNone) {
        if (use > Use::kConvert || !on_slot_side || !law || !converted_law) return Status::kBadParameter;
        law_ = *law;
        converted_law_ = *converted_law;
    }
    use_ = use;
    // After each change of mode, recording waits for a new kFlowControl, and the samples of an
    // unfinished frame are dropped.
    flowing_ = false;
    recorded_.clear();
    return Status::kOk;
}

Status HostSpeech::receive_frame(const Command& command) {
    if (use_ != Use::kPlay && use_ != Use::kConvert) return Status::kWrongState;
    Octets frame = command.octets(2);
    // Octets travel in pairs, so a frame of 161 arrives as 162 and is cut back to the announced
    // count.
    if (frame.size() < command.parameter(1)) return Status::kBadParameter;
    frame.resize(command.parameter(1));

    if (use_ == Use::kConvert) {
        send_frame(audio::transcode(law_, converted_law_, frame));
    } else {
        to_play_.insert(to_play_.end(), frame.begin(), frame.end());
    }
    return Status::kOk;
}

void HostSpeech::send_frame(Bytes frame) {
    Words words = to_words(frame);
    // Only the first piece starts with the zero and the octet count; a later one goes on with bare
    // samples.
    words.insert(words.begin(), {0, static_cast<uint16_t>(frame.size())});
    // Exactly 122 words go out as one kLastSpeech, so the last piece is never empty.
    while (words.size() > kWordsInPiece) {
        indicate(function::kSpeech, {words.begin(), words.begin() + kWordsInPiece});
        words.erase(words.begin(), words.begin() + kWordsInPiece);
    }
    indicate(function::kLastSpeech, std::move(words));
}

void HostSpeech::indicate(uint16_t function, Words parameters) {
    indications_.push_back({.command_class = Class::kChannel,
                            .type = Type::kIndication,
                            .function = function,
                            .parameters = std::move(parameters)});
}

void HostSpeech::run(audio::Law slot_law, Bytes from_slot, Octets& to_slot) {
    if (use_ == Use::kRecord && flowing_) {
        const Octets samples = audio::transcode(slot_law, law_, from_slot);
        recorded_.insert(recorded_.end(), samples.begin(), samples.end());
        // Samples short of a frame wait for the next run: three runs of 160 send one frame and
        // leave 160.
        for (; recorded_.size() >= kRecordedFrame;
             recorded_.erase(recorded_.begin(), recorded_.begin() + kRecordedFrame)) {
            send_frame(Bytes{recorded_}.first(kRecordedFrame));
        }
    }

    const auto due = to_play_.begin() + static_cast<ptrdiff_t>(std::min(to_play_.size(), to_slot.size()));
    copy_bytes(to_slot, audio::transcode(law_, slot_law, Octets(to_play_.begin(), due)));
    to_play_.erase(to_play_.begin(), due);
    // Checked after this run's samples are gone, and repeated in each run while fewer than 160 are
    // left.
    if (use_ == Use::kPlay && to_play_.size() < kPlayAhead) indicate(function::kFlowControl, {1});
}

std::vector<Command> HostSpeech::take_indications() { return std::exchange(indications_, {}); }

}  // namespace gw::sim::dsp
