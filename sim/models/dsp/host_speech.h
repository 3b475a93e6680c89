// A channel's speech to and from the host, in G.711 and on the time slot's side only.
#pragma once

#include <deque>

#include "sim/models/audio/g711.h"
#include "sim/models/dsp/message.h"

namespace gw::sim::dsp {

class HostSpeech {
public:
    [[nodiscard]] Status configure(const Command& command);

    // Records what the slot carries, and puts what the host has sent in place of `to_slot`.
    void run(audio::Law slot_law, Bytes from_slot, Octets& to_slot);

    [[nodiscard]] std::vector<Command> take_indications();

private:
    enum class Use : uint8_t { kNone = 0, kRecord = 1, kPlay = 2, kConvert = 3 };

    Status set_mode(const Command& command);
    Status receive_frame(const Command& command);
    void send_frame(Bytes frame);
    void indicate(uint16_t function, Words parameters);

    Use use_ = Use::kNone;
    audio::Law law_{};
    audio::Law converted_law_{};
    bool flowing_ = false;
    Octets recorded_;
    std::deque<uint8_t> to_play_;
    std::vector<Command> indications_;
};

}  // namespace gw::sim::dsp
