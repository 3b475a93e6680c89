/*
 * Carries one channel's audio between its slot and the network, and keeps the settings that
 * commands give it. Bytes from either side wait in buffers until run() takes the elapsed time's
 * worth out of both, looks for tones, mixes in the channel's own tone, cuts the results into slot
 * records and packets, and gathers the indications for the host. All audio inside is in the
 * channel's own law; it is transcoded on the way in and, where the payload type asks for it, on
 * the way out. Packets that come in are checked and counted before they reach the buffer.
 */
#include "sim/models/dsp/channel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/models/dsp/functions.h"
#include "sim/models/dsp/packets.h"

namespace gw::sim::dsp {
namespace {

using audio::Law;
using audio::Signal;

// The tone control word.
constexpr uint16_t kDetectDigits = 0x0001;
constexpr uint16_t kDetectFaxTones = 0x0016;

constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kSlotRecordSize = 20 * audio::kSamplesPerMs;
// In whole samples: 80000 / 1200 gives 66.
constexpr size_t kCharacterTime = audio::kSampleRate * 10 / 1200;  // ten bits of a caller id

// RFC 3551, table 4.
std::optional<Law> law_of(uint8_t payload_type) {
    if (payload_type == 0) return Law::kMuLaw;
    if (payload_type == 8) return Law::kALaw;
    return std::nullopt;
}

bool is_fax_tone(Signal signal) {
    return signal == Signal::kCng || signal == Signal::kAns || signal == Signal::kV21Flags;
}

Detected code_of(Signal signal) {
    constexpr std::string_view kKeys = "0123456789*#ABCD";
    switch (signal) {
        case Signal::kNone: return Detected::kEnd;
        case Signal::kCng: return Detected::kCng;
        case Signal::kAns: return Detected::kAns;
        case Signal::kV21Flags: return Detected::kV21Flags;
    }
    // The raw value of a key's signal is its character, and the place in the list is the code: '7'
    // gives 7, '*' gives 10 and 'A' gives 12.
    return static_cast<Detected>(kKeys.find(raw(signal)));
}

// The t30-indicator of T.38, annex A.
uint8_t t30_indicator(Signal signal) {
    switch (signal) {
        case Signal::kCng: return 1;
        case Signal::kAns: return 2;
        case Signal::kV21Flags: return 3;
        default: return 0;
    }
}

// Appends to `pending` and takes from it every whole piece of `size` bytes.
std::vector<Octets> cut(Octets& pending, Bytes more, size_t size) {
    pending.insert(pending.end(), more.begin(), more.end());
    std::vector<Octets> pieces;
    ByteReader reader{pending};
    while (reader.remaining() >= size) {
        const Bytes piece = reader.bytes(size);
        pieces.emplace_back(piece.begin(), piece.end());
    }
    // What is left waits for the next call: of 350 bytes at a size of 160, two pieces go and 30
    // bytes stay.
    pending.erase(pending.begin(), pending.end() - static_cast<ptrdiff_t>(reader.remaining()));
    return pieces;
}

Command end_of(uint16_t function) {
    return {.command_class = Class::kChannel, .type = Type::kIndication, .function = function, .parameters = {0}};
}

// The offsets of a statistics answer count from the first byte of its header.
struct Statistic {
    size_t offset;
    uint32_t value;
};

Words statistics_answer(size_t size, std::initializer_list<Statistic> statistics) {
    constexpr size_t kHeaderSize = 8;
    Octets answer(size);
    for (const Statistic& statistic : statistics) store_le32(&answer[statistic.offset], statistic.value);
    // The header itself is not part of the parameters, so the value at offset 36 lands at byte 28
    // of the answer.
    return to_words(Bytes{answer}.subspan(kHeaderSize));
}

}  // namespace

Command tone_indication(Detected tone, uint64_t sample, double level) {
    // The sample number goes low word first and is cut to 32 bits. The level is sent as a positive
    // number below 0 dBm0: -13.6 becomes 14, and anything above 0 becomes 0.
    return {.command_class = Class::kChannel,
            .type = Type::kIndication,
            .function = function::kToneDetected,
            .parameters = {raw(tone), static_cast<uint16_t>(sample), static_cast<uint16_t>(sample >> 16),
                           static_cast<uint16_t>(std::lround(std::max(-level, 0.0)))}};
}

Channel::Channel(uint16_t id, ChannelType type, std::optional<uint16_t> slot, Octets ethernet_header, uint64_t now)
    : state_{.id = id, .type = type, .slot = slot},
      created_at_(now),
      ethernet_header_(std::move(ethernet_header)),
      tone_control_(kDetectDigits | kDetectFaxTones) {}

bool Channel::listens_on(uint16_t udp_port) const {
    // Until an IP header is set, the channel listens on no port. After that it is the header's
    // source port, since the peer answers to where the packets come from.
    return !ip_udp_header_.empty() && source_port(ip_udp_header_) == udp_port;
}

Status Channel::configure(const Command& command) {
    switch (command.function) {
        case function::kOpen: return open(command);
        case function::kVoiceOptions: return set_voice_options(command);
        case function::kIpHeader: return set_ip_header(command);
        case function::kEthernetHeader:
            if (auto header = parse_ethernet_header(command)) {
                ethernet_header_ = std::move(*header);
                break;
            }
            return Status::kBadParameter;
        case function::kStartTone:
            // A tone that cannot be parsed leaves the one now sounding as it was.
            if (auto tone = TonePlayer::from(command)) {
                tone_ = std::move(tone);
                break;
            }
            return Status::kBadParameter;
        case function::kStopTone: tone_.reset(); break;
        case function::kToneControl: tone_control_ = command.parameter(0); break;
        case function::kChannelMode:
        case function::kLastSpeech:
        case function::kFlowControl: return host_speech_.configure(command);
        case function::kCallerIdOnHook:
        // Nothing is modulated; only the time is kept. 20 characters take 20 * 66 = 1320 samples,
        // and run() reports the end once the age has reached that point.
        case function::kCallerIdOffHook: caller_id_ends_ = age_ + command.parameter(0) * kCharacterTime; break;
        case function::kResetSequence: sequence_ = 0; break;
        default: break;
    }
    return Status::kOk;
}

// Every check comes before the first change, so a refused command leaves the mode, the payload
// type and the header as they were.
Status Channel::open(const Command& command) {
    const Mode mode{command.parameter(0)};
    if (command.parameters.empty() || mode > Mode::kConference) return Status::kBadParameter;
    if (mode == Mode::kT38 && state_.type != ChannelType::kFax) return Status::kWrongChannelType;

    if (mode == Mode::kRtp) {
        if (state_.type == ChannelType::kFax) return Status::kWrongChannelType;
        Octets header = command.octets(1);
        // The low four bits count the contributing sources, of 4 bytes each: with two of them the
        // header takes 12 + 8 = 20 bytes.
        const size_t size = kRtpHeaderSize + (command.parameter(1) & 0x0FU) * 4;  // with its contributing sources
        if (header.size() < size) return Status::kBadParameter;
        header.resize(size);
        // The top bit of this byte is the marker, which rtp_packet() sets for itself.
        state_.payload_type = header[1] & 0x7F;
        rtp_header_ = std::move(header);
    }
    state_.mode = mode;
    // The next packet then counts as the first, whatever its number.
    peer_sequence_.reset();
    return Status::kOk;
}

Status Channel::set_voice_options(const Command& command) {
    const unsigned transmit_word = command.parameter(0);
    // The high byte is the packet interval in milliseconds, the low byte holds flags. 0x1409 means
    // 20 ms, not transmitting, mu-law.
    const unsigned interval = transmit_word >> 8;
    if (command.parameters.size() < 2 || interval > 200) return Status::kBadParameter;

    // Call control mutes a port that has never been connected with an interval of 0.
    if (interval != 0) state_.interval_ms = interval;
    state_.transmits = (transmit_word & 0x0008) == 0;
    state_.law = (transmit_word & 0x0001) != 0 ? Law::kMuLaw : Law::kALaw;
    // As with transmitting, the bit that is set switches the direction off.
    state_.receives = (command.parameter(1) & 0x8000) == 0;
    return Status::kOk;
}

Status Channel::set_ip_header(const Command& command) {
    constexpr uint8_t kIpv4WithoutOptions = 0x45;
    Octets header = command.octets(1);
    if (header.size() < kIpUdpHeaderSize || header[0] != kIpv4WithoutOptions) return Status::kBadParameter;
    header.resize(kIpUdpHeaderSize);
    ip_udp_header_ = std::move(header);
    return Status::kOk;
}

Words Channel::voice_statistics() const {
    const Counters& counters = state_.counters;
    // These statistics are numbered in 32-bit words from the header's first byte, so word 12 is at
    // offset 48.
    const auto word = [](size_t index, uint32_t value) { return Statistic{4 * index, value}; };
    return statistics_answer(
        180, {word(12, counters.overflows), word(14, counters.sent), word(19, counters.received),
              word(24, counters.out_of_sequence), word(25, counters.bad_headers), word(26, counters.late),
              word(29, counters.lost), word(39, counters.unexpected), word(40, counters.while_receive_off),
              word(41, counters.duplicates), word(43, counters.while_closed)});
}

Words Channel::fax_statistics() const {
    // A channel of another type gets an answer of the full length, all zeros.
    if (state_.type != ChannelType::kFax) return statistics_answer(92, {});
    const Counters& counters = state_.counters;
    return statistics_answer(92, {{14, static_cast<uint32_t>(age_ / audio::kSampleRate)},
                                  {36, counters.sent},
                                  {44, counters.received},
                                  {60, counters.out_of_sequence},
                                  {64, counters.bad_headers},
                                  {78, counters.lost},
                                  {82, counters.sent_bytes},
                                  {86, counters.received_bytes}});
}

void Channel::receive_from_channel(Law law, Bytes samples) { to_slot_.put(audio::transcode(law, state_.law, samples)); }

void Channel::receive_from_network(Bytes datagram) {
    // The order decides which counter a dropped datagram goes to: a joined or closed channel
    // counts it as such even when receiving is off too.
    if (state_.joined || (state_.mode != Mode::kRtp && state_.mode != Mode::kT38)) {
        ++state_.counters.while_closed;
    } else if (!state_.receives) {
        ++state_.counters.while_receive_off;
    } else if (state_.mode == Mode::kRtp) {
        receive_rtp(datagram);
    } else {
        receive_udptl(datagram);
    }
}

void Channel::receive_rtp(Bytes datagram) {
    Counters& counters = state_.counters;
    const auto packet = parse_rtp(datagram);
    if (!packet) {
        ++counters.bad_headers;
        return;
    }
    // A new source numbers its packets on its own, so its first one must not be measured against
    // the old source's last.
    if (std::exchange(peer_ssrc_, packet->ssrc) != packet->ssrc) peer_sequence_.reset();
    // The number is taken before the payload type is looked at. A packet with an unexpected type
    // therefore still moves the sequence on, and the one after it does not count it as lost.
    if (!accept_sequence(packet->sequence)) return;

    const auto law = law_of(packet->payload_type);
    // Payload types 0 and 8 are accepted whatever the channel was opened with. Another type must
    // be the one from the RTP header given at opening, and its payload is taken to be in the
    // channel's law.
    if (!law && packet->payload_type != state_.payload_type) {
        ++counters.unexpected;
        return;
    }
    ++counters.received;
    counters.received_bytes += static_cast<uint32_t>(packet->payload.size());
    // A packet that does not fit has already been counted as received, and counts as an overflow
    // besides.
    if (!to_slot_.put(audio::transcode(law.value_or(state_.law), state_.law, packet->payload))) ++counters.overflows;
}

// T.38, 9.1: a sequence number, then the primary packet with its length. There is no modem to play it.
void Channel::receive_udptl(Bytes datagram) {
    ByteReader reader{datagram};
    const uint16_t sequence = reader.be16();
    size_t length = reader.u8();
    // A length of 128 or more takes two bytes, the first with its top bit set: 0x81 0x10 gives 1
    // << 8 | 0x10 = 272.
    if ((length & 0x80) != 0) length = (length & 0x3F) << 8 | reader.u8();
    reader.skip(length);
    if (!reader.ok()) {
        ++state_.counters.bad_headers;
    } else if (accept_sequence(sequence)) {
        ++state_.counters.received;
        state_.counters.received_bytes += static_cast<uint32_t>(datagram.size());
    }
}

// A larger jump than these is a source that has started anew (RFC 3550, A.1).
bool Channel::accept_sequence(uint16_t sequence) {
    constexpr int kLargestDropout = 3000;
    constexpr int kLargestMisorder = 100;
    Counters& counters = state_.counters;
    // The 16-bit difference carries over the wrap: from 65535 to 2 is a step of 3, which means two
    // packets lost. A first packet counts as a step of 1.
    const int step = peer_sequence_ ? static_cast<int16_t>(sequence - *peer_sequence_) : 1;
    if (step == 0) {
        ++counters.duplicates;
        return false;
    }
    if (step != 1) ++counters.out_of_sequence;
    // A late packet is dropped and does not move the sequence back, or the next one in order would
    // look like a jump.
    if (step < 0 && step >= -kLargestMisorder) {
        ++counters.late;
        return false;
    }
    // A larger jump, forward or back, counts as out of sequence but not as loss, and the sequence
    // goes on from the new number.
    if (step > 1 && step <= kLargestDropout) counters.lost += static_cast<uint32_t>(step - 1);
    peer_sequence_ = sequence;
    return true;
}

Channel::Output Channel::run(size_t elapsed) {
    Output output;
    age_ += elapsed;

    const uint8_t silence = audio::silence(state_.law);
    Octets heard = from_slot_.take(elapsed, silence);
    // This must see the slot's samples before the channel's own tone replaces them, or the channel
    // would report the tone that it plays itself.
    detect_tones(heard, output);
    output.heard = mix_in_tone(std::move(heard), elapsed, true);
    // The network gets the samples after mixing, so a tone that plays towards it goes out in the
    // packets.
    transmit(output.heard, output);
    Octets played = mix_in_tone(to_slot_.take(elapsed, silence), elapsed, false);
    host_speech_.run(state_.law, output.heard, played);
    // Records leave only when whole: 20 ms, or 160 samples. Shorter runs pile up until then.
    output.to_slot = cut(unplayed_, played, kSlotRecordSize);
    for (Command& indication : host_speech_.take_indications()) output.indications.push_back(std::move(indication));

    if (tone_ && tone_->ended()) {
        tone_.reset();
        output.indications.push_back(end_of(function::kToneEnded));
    }
    if (caller_id_ends_ && age_ >= *caller_id_ends_) {
        caller_id_ends_.reset();
        output.indications.push_back(end_of(function::kCallerIdSent));
    }
    return output;
}

// While a tone sounds, it takes the place of the speech in its direction.
Octets Channel::mix_in_tone(Octets samples, size_t elapsed, bool towards_network) {
    // The tone is played in one of the two calls of a run, so it moves on by the elapsed time just
    // once.
    if (!tone_ || tone_->towards_network() != towards_network) return samples;
    return audio::encode(state_.law, tone_->play(elapsed));
}

void Channel::detect_tones(Bytes samples, Output& output) {
    for (const audio::SignalChange& change : detector_.hear(audio::decode(state_.law, samples))) {
        signal_ = change.signal;
        if (signal_ != Signal::kNone) {
            // The decision is made when a signal begins and stands until the next one. Its end is
            // thus reported exactly when its start was, even if the tone control has changed in
            // between.
            const uint16_t wanted = is_fax_tone(signal_) ? kDetectFaxTones : kDetectDigits;
            signal_reported_ = state_.type == ChannelType::kVoice && (tone_control_ & wanted) != 0;
        }
        if (signal_reported_) {
            // The detector's sample number is shifted by the time of the channel's creation, which
            // puts it on the clock that the constructor was given.
            output.indications.push_back(tone_indication(code_of(signal_), created_at_ + change.sample, change.level));
        }
    }
}

void Channel::transmit(Bytes samples, Output& output) {
    const bool is_open = state_.mode == Mode::kRtp || state_.mode == Mode::kT38;
    const bool addressed = !ethernet_header_.empty() && !ip_udp_header_.empty();
    const bool sending = is_open && addressed && state_.transmits && !state_.joined;

    // Pieces are cut even when nothing is sent. Otherwise old audio would pile up and go out late
    // once sending starts.
    for (const Octets& piece : cut(unsent_, samples, state_.interval_ms * audio::kSamplesPerMs)) {
        if (sending) {
            const Octets packet = state_.mode == Mode::kRtp ? rtp_packet(piece) : udptl_packet();
            Counters& counters = state_.counters;
            output.frames.push_back(
                make_frame(ethernet_header_, ip_udp_header_, static_cast<uint16_t>(counters.sent), packet));
            ++counters.sent;
            counters.sent_bytes += static_cast<uint32_t>(packet.size());
            ++sequence_;
        }
        // A piece that was not sent makes the next packet the first of a talk spurt, and that one
        // carries the marker.
        talk_spurt_begins_ = !sending;
        // The timestamp counts samples, one byte each, and moves on for unsent pieces too, while
        // the sequence number counts packets only. The receiver can so tell a pause from a loss:
        // after 20 ms of muting the timestamp has skipped 160, the sequence nothing.
        timestamp_ += static_cast<uint32_t>(piece.size());
    }
}

Octets Channel::rtp_packet(Bytes samples) const {
    Octets packet = rtp_header_;
    packet[1] = static_cast<uint8_t>(state_.payload_type | (talk_spurt_begins_ ? 0x80 : 0));
    store_be16(&packet[2], sequence_);
    store_be32(&packet[4], timestamp_);
    // Types 0 and 8 fix the law of the payload; with any other it goes out in the channel's own.
    const Octets payload = audio::transcode(state_.law, law_of(state_.payload_type).value_or(state_.law), samples);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// One indicator, of the tone that the slot carries or of no signal, and an empty list of secondary packets.
Octets Channel::udptl_packet() const {
    Octets packet(6);
    // After the sequence number come a length of 1 and the indicator, shifted up by one bit: the
    // answer tone's 2 is sent as 4. The last two bytes stay 0.
    ByteWriter{packet}.be16(sequence_).u8(1).u8(static_cast<uint8_t>(t30_indicator(signal_) << 1));
    return packet;
}

}  // namespace gw::sim::dsp
