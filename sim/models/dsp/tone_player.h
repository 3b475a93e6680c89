// A channel's tone generator: up to four segments of two frequencies each, with a cadence.
#pragma once

#include <optional>

#include "sim/models/audio/tones.h"
#include "sim/models/dsp/message.h"

namespace gw::sim::dsp {

class TonePlayer {
public:
    // None when the command that starts a tone is out of range.
    [[nodiscard]] static std::optional<TonePlayer> from(const Command& command);

    [[nodiscard]] bool towards_network() const { return towards_network_; }
    [[nodiscard]] bool ended() const { return length_ && position_ >= *length_; }

    // The next `count` samples; silence behind the tone's end.
    [[nodiscard]] audio::Samples play(size_t count);

private:
    struct Segment {
        audio::Sine first;
        audio::Sine second;
        size_t on = 0;
        size_t off = 0;
    };

    void append_piece(audio::Samples& samples, size_t most);

    bool towards_network_ = false;
    std::vector<Segment> segments_;
    size_t period_ = 0;
    std::optional<uint64_t> length_;  // none: until it is stopped
    uint64_t position_ = 0;
};

}  // namespace gw::sim::dsp
