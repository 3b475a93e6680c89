/*
 * Plays one call from a simulated phone to a far party and reports it on stdout. Its stages are
 * boot, set-up, talk and clearing, and each relies on what the one before has stored: the phone,
 * then the call and the far party. Every stage waits in await(), which polls a condition and
 * meanwhile prints the signalling messages that have come in. The call passes when each end has
 * heard the other's tone and everything has cleared.
 */
#include "sim/gwsim/guided_call.h"

#include <cstdarg>
#include <cstdio>

#include "sim/models/audio/tones.h"

namespace gw::sim {
namespace {

using namespace std::chrono_literals;
using Stopwatch = std::chrono::steady_clock;

constexpr char kNumber[] = "201";
constexpr unsigned kPort = 0;  // B1 of line 0
constexpr double kPhoneHz = 440;
// For each wait, in real time. With four waits, a run can take about two minutes.
constexpr auto kPatience = 30s;

// What an end has heard in the last second, held against the tone that the other end sends.
struct Hearing {
    double share = 0;
    // The starting values never count as clear, so an end that has heard nothing fails.
    double level = -99;

    // Both have to hold: a share of 0.95 at -25 dBm0 is the right tone but too faint.
    [[nodiscard]] bool clear() const { return share > 0.9 && level > -20; }
};

Hearing listen(Bytes heard, double hz) {
    // A-law has one byte per sample, so this asks for a full second. Taking only the last second
    // lets the silence before the tone drop out.
    if (heard.size() < audio::kSampleRate) return {};
    const audio::Samples samples = audio::decode(audio::Law::kALaw, heard.last(audio::kSampleRate));
    return {audio::share_at(samples, hz), audio::to_dbm0(audio::power(samples))};
}

// Good for one run, since the stages fill the members in order and nothing resets them. It keeps
// references, so the world and the peers must outlive it.
class GuidedCall {
public:
    GuidedCall(World& world, const Peers& peers) : world_(world), peers_(peers) {}

    bool run() {
        if (!boot() || !set_up()) return false;
        const bool heard = talk();
        // clear() comes first in the condition, so the phone hangs up even when the tones did not
        // arrive.
        if (!clear() || !heard) return false;
        say("Audio arrived both ways. Wireshark shows the call in line0.pcap and lan.pcap in %s.",
            world_.state().c_str());
        return true;
    }

private:
    bool boot() {
        say("The board boots.");
        // The condition also stores the phone; the pointer stays null until there is one.
        if (!await("the board to register", [this] { return (phone_ = peers_.phone(0)) != nullptr; })) return false;
        say("The board has registered with the KORB, and the phones are plugged in.");
        return true;
    }

    bool set_up() {
        say("The phone on line 0 dials %s.", kNumber);
        call_ = phone_->dial({.number = kNumber, .channel = 1});
        const bool answered = await("an answer", [this] {
            far_party_ = peers_.far_party(kPort);
            const auto at_korb = peers_.calls().call(kPort).received;
            // CONNECT ACKNOWLEDGE is the last message of a Q.931 call set-up. Only the newest
            // message counts, and the check for an empty list has to precede back().
            return far_party_ && !at_korb.empty() && at_korb.back().type == q931::Type::kConnectAcknowledge;
        });
        if (!answered) return false;
        say("The KORB has connected the stream between the board's UDP port %u and the far party's %u.",
            peers_.korb().rtp_port(kPort), far_party_->port());
        return true;
    }

    bool talk() {
        say("The phone sends a tone of %.0f Hz, the far party one of %.0f Hz.", kPhoneHz, kFarPartyHz);
        phone::Station& handset = phone_->station();
        handset.speak(phone::BChannel::kB1, far_party::sine_voice(kPhoneHz));

        phone::Octets earpiece;
        Hearing at_phone;
        Hearing at_far_party;
        // Each pass adds the new samples to the earpiece and judges its last second. An end that
        // has been clear once keeps that result, so the two directions need not be clear in the
        // same pass, and the figures printed below date from that moment.
        const bool heard = await("both tones", [&] {
            const phone::Octets samples = handset.take_samples(phone::BChannel::kB1);
            earpiece.insert(earpiece.end(), samples.begin(), samples.end());
            if (!at_phone.clear()) at_phone = listen(earpiece, kFarPartyHz);
            if (!at_far_party.clear()) at_far_party = listen(far_party_->heard(), kPhoneHz);
            return at_phone.clear() && at_far_party.clear();
        });
        // Done after a failed wait too, so the tone is replaced before the phone hangs up.
        handset.speak(phone::BChannel::kB1, {});

        say("    the far party got %zu RTP packets: %.1f dBm0, %.0f%% of it at %.0f Hz", far_party_->packets().size(),
            at_far_party.level, 100 * at_far_party.share, kPhoneHz);
        say("    the phone got %zu samples on B1: %.1f dBm0, %.0f%% of it at %.0f Hz", earpiece.size(), at_phone.level,
            100 * at_phone.share, kFarPartyHz);
        return heard;
    }

    bool clear() {
        say("The phone hangs up.");
        phone_->hang_up(*call_);
        // All three have to agree: the phone's side of the call, the KORB's side, and the KORB's
        // calls as a whole.
        return await("the call to clear", [this] {
            return phone_->call(*call_).ended() && peers_.calls().call(kPort).ended() && peers_.calls().settled();
        });
    }

    bool await(const char* what, const std::function<bool()>& condition) {
        // A crash of the world ends the wait early.
        for (const auto deadline = Stopwatch::now() + kPatience; Stopwatch::now() < deadline && !world_.crash();) {
            const bool met = condition();
            // Comes between the check and the return, so the messages that fulfilled the condition
            // are still printed.
            tell_messages();
            if (met) return true;
            std::this_thread::sleep_for(5ms);
        }
        say("FAILED: waited in vain for %s. See %s.", what, (world_.state() / "board.log").c_str());
        return false;
    }

    void tell_messages() {
        // Before the phone has dialled there is no call to ask about.
        if (!call_) return;
        tell_new("the KORB", peers_.calls().call(kPort).received, told_of_korb_);
        tell_new("the phone", phone_->call(*call_).received, told_of_phone_);
    }

    void tell_new(const char* who, const std::vector<q931::Message>& received, size_t& told) const {
        // `told` is the caller's counter and outlasts the call: at 2 with five messages received,
        // it prints the last three and stands at 5.
        for (; told < received.size(); ++told) say("    %s got %s", who, q931::describe(received[told]).c_str());
    }

    // The implicit `this` is argument 1, so the format is 2 and the values start at 3.
    [[gnu::format(printf, 2, 3)]] void say(const char* format, ...) const {
        std::printf("%6.2f s  ", std::chrono::duration<double>{Stopwatch::now() - start_}.count());
        va_list arguments;
        va_start(arguments, format);
        std::vprintf(format, arguments);
        va_end(arguments);
        std::putchar('\n');
        std::fflush(stdout);
    }

    World& world_;
    const Peers& peers_;
    // Set when the object is made; the times in the output count from here.
    const Stopwatch::time_point start_ = Stopwatch::now();
    std::shared_ptr<phone::Phone> phone_;
    std::shared_ptr<const far_party::FarParty> far_party_;
    std::optional<phone::Phone::CallId> call_;
    size_t told_of_korb_ = 0;
    size_t told_of_phone_ = 0;
};

}  // namespace

bool place_guided_call(World& world, const Peers& peers) { return GuidedCall{world, peers}.run(); }

}  // namespace gw::sim
