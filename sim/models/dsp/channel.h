// One channel of the DSP: it joins a time slot to an RTP stream, or to a T.38 stream.
//
//     time slot --> tone detector --> [tone towards the network] --> packets
//     time slot <-- [tone towards the line] <-- elastic store <-- packets, or the joined channel
//
// G.711 is converted between the slot's law and the payload type's. Under any other payload type the slot's bytes
// travel as they are. Gains, the echo canceller and SRTP are accepted and have no effect.
#pragma once

#include <optional>

#include "sim/models/audio/tone_detector.h"
#include "sim/models/dsp/elastic_store.h"
#include "sim/models/dsp/host_speech.h"
#include "sim/models/dsp/message.h"
#include "sim/models/dsp/tone_player.h"

namespace gw::sim::dsp {

enum class ChannelType : uint16_t { kVoice = 2, kFax = 7 };
enum class Mode : uint16_t { kClosed = 0, kRtp = 1, kT38 = 2, kConference = 10 };

// What the indication of a detected tone carries, besides 0 to 9 for the digits.
enum class Detected : uint16_t { kStar = 10, kHash = 11, kAns = 16, kCng = 32, kV21Flags = 34, kEnd = 255 };

struct Counters {
    uint32_t sent = 0;
    uint32_t received = 0;
    uint32_t sent_bytes = 0;
    uint32_t received_bytes = 0;
    uint32_t out_of_sequence = 0;
    uint32_t lost = 0;
    uint32_t late = 0;
    uint32_t duplicates = 0;
    uint32_t bad_headers = 0;
    uint32_t unexpected = 0;
    uint32_t overflows = 0;
    uint32_t while_receive_off = 0;
    uint32_t while_closed = 0;
};

struct ChannelState {
    uint16_t id = 0;
    ChannelType type{};
    std::optional<uint16_t> slot;  // a conference participant has none
    Mode mode = Mode::kClosed;
    audio::Law law = audio::Law::kALaw;
    unsigned interval_ms = 20;
    bool transmits = true;
    bool receives = true;
    uint8_t payload_type = 0;
    std::optional<uint16_t> joined;  // the channel that hears this one's slot; in a loop-back, its own id
    Counters counters;
};

class Channel {
public:
    // What a stretch of time has produced.
    struct Output {
        Octets heard;  // the slot's samples, for a joined channel
        std::vector<Octets> to_slot;
        std::vector<Octets> frames;
        std::vector<Command> indications;
    };

    // The channel uses the device's Ethernet header until it gets its own. `now` is the DSP's sample clock.
    Channel(uint16_t id, ChannelType type, std::optional<uint16_t> slot, Octets ethernet_header, uint64_t now);

    [[nodiscard]] const ChannelState& state() const { return state_; }
    [[nodiscard]] bool listens_on(uint16_t udp_port) const;

    [[nodiscard]] Status configure(const Command& command);
    void join(std::optional<uint16_t> listener) { state_.joined = listener; }
    [[nodiscard]] Words voice_statistics() const;
    [[nodiscard]] Words fax_statistics() const;

    void receive_from_slot(Bytes samples) { from_slot_.put(samples); }
    void receive_from_channel(audio::Law law, Bytes samples);
    void receive_from_network(Bytes datagram);
    [[nodiscard]] Output run(size_t elapsed);

private:
    Status open(const Command& command);
    Status set_voice_options(const Command& command);
    Status set_ip_header(const Command& command);

    void receive_rtp(Bytes datagram);
    void receive_udptl(Bytes datagram);
    bool accept_sequence(uint16_t sequence);

    Octets mix_in_tone(Octets samples, size_t elapsed, bool towards_network);
    void detect_tones(Bytes samples, Output& output);
    void transmit(Bytes samples, Output& output);
    [[nodiscard]] Octets rtp_packet(Bytes samples) const;
    [[nodiscard]] Octets udptl_packet() const;

    ChannelState state_;
    uint64_t created_at_;
    uint64_t age_ = 0;

    Octets ethernet_header_;
    Octets ip_udp_header_;
    Octets rtp_header_;
    uint16_t tone_control_;

    ElasticStore from_slot_;
    audio::ToneDetector detector_;
    audio::Signal signal_ = audio::Signal::kNone;
    bool signal_reported_ = false;
    Octets unsent_;
    uint32_t timestamp_ = 0;
    uint16_t sequence_ = 0;
    bool talk_spurt_begins_ = true;

    ElasticStore to_slot_;
    Octets unplayed_;
    std::optional<uint32_t> peer_ssrc_;
    std::optional<uint16_t> peer_sequence_;

    std::optional<TonePlayer> tone_;
    HostSpeech host_speech_;
    std::optional<uint64_t> caller_id_ends_;  // at this age
};

// `sample` is the DSP's sample clock, `level` in dBm0.
[[nodiscard]] Command tone_indication(Detected tone, uint64_t sample, double level);

}  // namespace gw::sim::dsp
