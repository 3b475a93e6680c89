/*
 * Carries whole calls between an ISDN phone and a far party on the LAN, and explains on failure
 * what each end saw. A call is dialled until it is answered, up to a limit, then gets a voice
 * connection in the clear or under SRTP or ESP; both directions are checked by their tones, and
 * both ends are cleared. The state of a port's latest call is kept in its circuit, whose unique
 * number picks that call out of the records of the phone and the KORB. Dialling renews the
 * circuit, so it has to come before connecting, listening or clearing.
 */
#include "tests/system/whole_call.h"

#include "sim/models/far_party/esp.h"
#include "sim/models/far_party/openssl.h"
#include "sim/models/far_party/srtp.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;
using sim::far_party::FarParty;
using testing::AssertionFailure;
using testing::AssertionSuccess;

constexpr unsigned kAttempts = 4;
// The phones answer after 50 ms, as the tests have no use for the ringing.
constexpr sim::q931::Habits kQuick{.ring_time = 50ms};

// Beyond twice T303 and the KORB's resends: an attempt that has neither ended nor been answered by then is given up.
constexpr auto kCallersPatience = 40s;

// A withdrawn offer keeps its channel for T312.
constexpr auto kRedialPause = 7s;

// Multiples of 20 Hz, clear of the fax tones.
double phones_tone(unsigned port) { return 300 + 40 * port; }
// Sixteen ports take 300 to 900 Hz and 1300 to 1900 Hz, so no two ports or directions share a
// tone. CNG at 1100 Hz lies between the ranges and CED at 2100 Hz above them.
double far_partys_tone(unsigned port) { return 1300 + 40 * port; }

// 50 ms over and over: sixteen voices on a fast clock would keep a processor busy with sines.
sim::far_party::Voice hum(double hz) {
    // At 8 samples per ms, 400 samples are 50 ms, a whole number of cycles for any multiple of 20
    // Hz: 15 for 300 Hz. The loop therefore joins without a click.
    Buffer loop(400);
    sim::far_party::sine_voice(hz)(loop);
    // The position is kept between requests, so their size does not break the tone.
    return [loop, at = size_t{0}](MutableBytes samples) mutable {
        for (uint8_t& sample : samples) sample = loop[at++ % loop.size()];
    };
}

std::string default_key_of(const Board& board) {
    // The newline ties the name to the start of a line, so a longer name that ends the same way is
    // not taken for it.
    const std::string name = "\nmedia_default_key=";
    const std::string settings = read_file(board.file("/etc/gateway.conf"));
    return settings.substr(settings.find(name) + name.size(), 24);
}

std::string list(const std::vector<sim::q931::Message>& messages) {
    std::string text;
    for (const auto& message : messages) text += " [" + describe(message) + "]";
    return text;
}

}  // namespace

CallingBoard::CallingBoard(sim::BoardOptions options)
    : VoiceBoard(std::move(options), {}), calls(korb, {.habits = kQuick}), default_key_(default_key_of(board)) {
    // Two neighbouring ports are the two channels of one line and share its phone, so every second
    // port is enough.
    for (unsigned port = 0; port < kPorts; port += 2) phone(port).set_habits(kQuick);
}

CallingBoard::Result CallingBoard::set_up(unsigned port, CallPlan plan) {
    // A call may fail to be answered, so it is dialled up to four times. Each new attempt must
    // find the phone's old call idle, and its channel is given time to come free.
    for (unsigned attempt = 1; !dial(port, plan.caller); ++attempt) {
        if (attempt == kAttempts) return AssertionFailure() << "no call is answered" << story(port);
        std::printf("dialling again%s\n", story(port).c_str());
        ++redials_;
        // Either end may still hold the failed call, so both let go of it.
        hang_up_phone(port);
        if (at_korb(port).phase != sim::q931::Phase::kIdle) calls.hang_up(port);
        if (!wait_until([&] { return at_phone(port).phase == sim::q931::Phase::kIdle; })) {
            return AssertionFailure() << "an unanswered call does not clear" << story(port);
        }
        sim::clock::sleep(kRedialPause);
    }
    if (!connect_voice(port, plan.protection)) return AssertionFailure() << "a command is not taken" << story(port);
    return AssertionSuccess();
}

CallingBoard::Result CallingBoard::both_hear(unsigned port) {
    const auto dropped = [&] { return was_dropped(port); };
    if (!party_hears(far_party(port), phones_tone(port), dropped)) {
        return AssertionFailure() << "the far party does not hear the phone" << story(port);
    }
    if (!line_hears(port, far_partys_tone(port), dropped)) {
        return AssertionFailure() << "the phone does not hear the far party" << story(port);
    }
    return AssertionSuccess();
}

// Hangs up at one end and waits for both, then stops the voices and disconnects the port. After a
// failed wait the voice connection is left as it is.
CallingBoard::Result CallingBoard::clear(unsigned port, End clearer) {
    clearer == End::kKorb ? calls.hang_up(port) : hang_up_phone(port);
    const bool cleared = wait_until([&] {
        // The KORB may lose the call during the wait, and then the phone has to end its own side.
        // So this is asked each time and not just once.
        if (was_dropped(port)) hang_up_phone(port);
        return at_phone(port).ended() && at_korb(port).ended();
    });
    if (!cleared) return AssertionFailure() << "the call does not clear" << story(port);
    speak(port, {});
    far_party(port).fall_silent();
    if (!sim::korb_voice::disconnect_call(korb, port)) return AssertionFailure() << "no disconnect" << story(port);
    return AssertionSuccess();
}

CallingBoard::Result CallingBoard::carry_call(unsigned port, CallPlan plan) {
    Result result = set_up(port, plan);
    // The first step that fails is the result, and the later ones are not tried: such a call is
    // not cleared.
    if (result) result = both_hear(port);
    return result ? clear(port, plan.clearer) : result;
}

// The failure is optional. An empty one does not equal 0, so a call without an error does not
// count as dropped.
bool CallingBoard::was_dropped(unsigned port) const { return at_korb(port).failure == 0; }

void CallingBoard::hang_up_phone(unsigned port) {
    if (const auto id = phones_call(port)) phone(port).hang_up(*id);
}

sim::q931::CallRecord CallingBoard::at_phone(unsigned port) {
    const auto id = phones_call(port);
    return id ? phone(port).call(*id) : sim::q931::CallRecord{};
}

bool CallingBoard::dial(unsigned port, End caller) {
    Circuit& circuit = circuits_[port];
    // The serial is new for each attempt, also across ports, so a late record of an earlier
    // attempt cannot match. The first number is 200001.
    circuit.serial = ++serial_;
    circuit.number = std::to_string(200'000 + circuit.serial);
    // Read before dialling, so that the search for this call leaves out those the phone had
    // before.
    circuit.first_candidate = phone(port).call_count();
    // Port 5 is channel 5 % 2 + 1 = 2 of its line.
    const sim::q931::Dialling dialling{circuit.number, port % 2 + 1};
    caller == End::kKorb ? calls.dial(port, dialling) : static_cast<void>(phone(port).dial(dialling));

    const auto answered = [&] { return at_phone(port).active() && at_korb(port).active(); };
    const auto deadline = sim::clock::now() + kCallersPatience;
    return wait_until([&] {
               // An end at either side stops the wait at once, so a refused call need not use up
               // the caller's patience. The second look tells an answer from the other reasons to
               // stop.
               return answered() || at_phone(port).ended() || at_korb(port).ended() || sim::clock::now() > deadline;
           }) &&
           answered();
}

bool CallingBoard::connect_voice(unsigned port, Protection protection) {
    using namespace sim::far_party;
    Circuit& circuit = circuits_[port];
    const uint32_t far_ssrc = 0xFA000000 + circuit.serial;
    // The party of the port's previous call goes away here, and its stream with it.
    circuit.party = std::make_unique<FarParty>(Options{.ssrc = far_ssrc});
    FarParty& party = *circuit.party;
    sim::korb_voice::Call call{
        .rtp_port = party.port(), .far_ssrc = far_ssrc, .board_ssrc = 0xB0000000 + circuit.serial};

    const Buffer material = openssl::random_bytes(24);
    const Buffer wrapped = sim::korb_voice::wrap_key(material, default_key_);
    if (protection == Protection::kSrtp) {
        // SRTP wants a key of 16 bytes and a salt of 14, 30 in all, from only 24. They overlap:
        // the key is bytes 0 to 15 and the salt bytes 8 to 21.
        const SrtpKeys keys{{material.begin(), material.begin() + 16}, {material.begin() + 8, material.begin() + 22}};
        party.set_transforms(srtp_sender(keys), srtp_receiver(keys));
        call.more_ies = sim::korb_voice::srtp_ies(wrapped);
    } else if (protection == Protection::kEsp) {
        const EspKeys keys{0x5A000000 + circuit.serial, material};
        // The transforms are set before the board is told to connect, so the first packet either
        // way already meets them.
        party.set_transforms(esp_sender(keys, party.port(), korb.rtp_port(port)), esp_receiver(keys));
        call.more_ies = sim::korb_voice::esp_ies(keys.spi, wrapped);
    }
    if (!sim::korb_voice::connect_call(korb, port, call)) return false;

    // Neither end speaks until the board has taken the connection.
    party.speak(rtp_address(port), hum(far_partys_tone(port)));
    speak(port, hum(phones_tone(port)));
    return true;
}

std::optional<sim::phone::Phone::CallId> CallingBoard::phones_call(unsigned port) {
    // Goes from the newest call back to the first candidate: with 3 calls and candidate 1 it looks
    // at 2 and then 1. The number is compared as well, since the phone may have received other
    // calls meanwhile.
    for (auto id = phone(port).call_count(); id-- > circuits_[port].first_candidate;) {
        if (phone(port).call(id).number == circuits_[port].number) return id;
    }
    return std::nullopt;
}

sim::KorbCall CallingBoard::at_korb(unsigned port) const {
    const sim::KorbCall call = calls.call(port);
    // The KORB's record may still be that of the port's previous call. A blank one is returned
    // then, so that an old end or error is not laid to the new call.
    return call.number == circuits_[port].number ? call : sim::KorbCall{};
}

std::string CallingBoard::story(unsigned port) {
    const auto phones = at_phone(port);
    const auto korbs = at_korb(port);
    return ": port " + std::to_string(port) + ", number " + circuits_[port].number + "\n  the phone sent" +
           list(phones.sent) + "\n  the phone got" + list(phones.received) + "\n  the KORB sent" + list(korbs.sent) +
           "\n  the KORB got" + list(korbs.received) +
           (korbs.failure ? " and error " + std::to_string(*korbs.failure) : "");
}

}  // namespace gw::test
