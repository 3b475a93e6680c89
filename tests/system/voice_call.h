// A registered board with something on each of its lines, for scenarios about what is heard.
#pragma once

#include <deque>

#include "sim/models/audio/tones.h"
#include "sim/models/far_party/far_party.h"
#include "sim/models/korb/voice.h"
#include "sim/models/phone/phone.h"
#include "tests/support/bytes.h"
#include "tests/system/harness/board.h"

namespace gw::test {

inline constexpr uint32_t kBoardHost = 0x0A0A0AFD;

// Members are built in the order board, korb, phones and destroyed in reverse, so the phones go
// before the board whose lines they use.
class VoiceBoard {
public:
    explicit VoiceBoard(sim::KorbOptions korb_options = {}, unsigned speed = 2)
        : VoiceBoard(sim::BoardOptions{.speed = speed}, std::move(korb_options)) {}

    // The board is built without power, because the KORB, the next member, must exist before
    // registration starts.
    VoiceBoard(sim::BoardOptions options, sim::KorbOptions korb_options)
        : board(as_network(std::move(options)), false), korb(std::move(korb_options)) {
        board.power_on();
        EXPECT_TRUE(korb.await_registration());

        // A stalled host must not look like a dead peer.
        const sim::phone::PhoneOptions patient{.station = {.link = {.n200 = 20}}};
        // Four phones with two B channels each serve ports 0 to 7.
        for (unsigned line = 0; line < 4; ++line)
            phones_.emplace_back(board.path("line" + std::to_string(line)), patient);
        EXPECT_TRUE(wait_until([&] {
            return std::all_of(phones_.begin(), phones_.end(),
                               [](auto& phone) { return phone.station().plugged_in(); });
        }));
    }

    // Two neighbouring ports share a phone: 4 and 5 both give phones_[2], and b_channel tells them
    // apart as B1 and B2.
    [[nodiscard]] sim::phone::Phone& phone(unsigned port) { return phones_[port / 2]; }
    [[nodiscard]] sim::far_party::Address rtp_address(unsigned port) const { return {kBoardHost, korb.rtp_port(port)}; }

    // The port's B channel.
    void speak(unsigned port, sim::far_party::Voice voice) {
        phone(port).station().speak(b_channel(port), std::move(voice));
    }
    [[nodiscard]] Buffer take_samples(unsigned port) { return phone(port).station().take_samples(b_channel(port)); }

    // Says this once, and is silent afterwards.
    void say(unsigned port, const sim::audio::Samples& samples) {
        // The lambda owns the codes and remembers how far it has got. Each piece starts as silence
        // and is overwritten with what remains, so 400 codes in pieces of 160 end with 80 codes
        // and 80 of silence.
        speak(port, [codes = encode(kLaw, samples), said = size_t{0}](MutableBytes piece) mutable {
            std::fill(piece.begin(), piece.end(), silence(kLaw));
            said += copy_bytes(piece, Bytes{codes}.subspan(said));
        });
    }

    // Waits for a stretch of 200 ms, from now on, that is all but purely this tone, or until all hope is gone.
    using Condition = std::function<bool()>;
    [[nodiscard]] bool line_hears(unsigned port, double hz, const Condition& hopeless = {}) {
        return hears([&] { return take_samples(port); }, hz, hopeless);
    }
    [[nodiscard]] static bool party_hears(sim::far_party::FarParty& party, double hz, const Condition& hopeless = {}) {
        return hears(
            [&] {
                // Copied before it is forgotten, so each call hands over just what is new since
                // the last.
                Buffer samples = party.heard();
                party.forget();
                return samples;
            },
            hz, hopeless);
    }

    [[nodiscard]] bool is_idle() {
        // The KORB's commands have to be through before the board is examined, so sync comes
        // first. Idle means no DSP channel and no relay entry with an out_dev.
        return korb.sync() && board.control("dsp channels").empty() && !contains(board.proc("relay_ports"), "out_dev");
    }

    Board board;
    sim::Korb korb;

private:
    static constexpr sim::audio::Law kLaw = sim::audio::Law::kALaw;

    static sim::BoardOptions as_network(sim::BoardOptions options) {
        options.config.emplace_back("ISDMODE", "NT-MODE");
        return options;
    }

    static sim::phone::BChannel b_channel(unsigned port) {
        return port % 2 == 0 ? sim::phone::BChannel::kB1 : sim::phone::BChannel::kB2;
    }

    static bool hears(const std::function<Buffer()>& take, double hz, const Condition& hopeless) {
        constexpr size_t kStretch = 1600;
        // Throws away what was heard before the call.
        take();
        Buffer heard;
        bool pure = false;
        const bool ended = wait_until([&] {
            heard = heard + take();
            // Samples gather until there are 1600. Then the buffer is emptied and its newest 1600
            // are judged: after 1000 and another 1000 the first 400 are ignored. An impure stretch
            // is thus dropped whole and the next starts afresh.
            pure = heard.size() >= kStretch &&
                   sim::audio::share_at(decode(kLaw, Bytes{std::exchange(heard, {})}.last(kStretch)), hz) > 0.9;
            return pure || (hopeless && hopeless());
        });
        // The wait also ends when hope is gone, so pure decides.
        return ended && pure;
    }

    // A deque does not move its elements when it grows at the end, so references from phone() stay
    // valid.
    std::deque<sim::phone::Phone> phones_;
};

}  // namespace gw::test
