// Calls between the phone model and the KORB model, through all of the firmware.
#include <list>

#include "sim/models/korb/calls.h"
#include "sim/models/phone/phone.h"
#include "sim/world/state_directory.h"
#include "tests/support/bytes.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

using sim::phone::Phone;
using sim::phone::Side;
using sim::q931::Dialling;
using sim::q931::Habits;
using sim::q931::Type;
using Answer = Habits::Answer;
using Texts = std::vector<std::string>;

constexpr uint8_t kLineAttributes = 70;
constexpr unsigned kSpeed = 3;

// A stalled host must not look like a dead peer.
constexpr sim::phone::LinkParameters kPatientLink{.n200 = 20};

const sim::q931::Element kGreeting{sim::q931::Id::kDisplay, {'H', 'e', 'l', 'l', 'o'}};

// Comparing the encoded bytes covers whole messages, and a mismatch prints them in readable form.
Texts in_hex(const std::vector<sim::q931::Message>& messages) {
    Texts texts;
    for (const auto& message : messages) texts.push_back(to_hex(encode(message)));
    return texts;
}

// One board with a KORB model and the phones on its lines. The board takes the role opposite to
// side: phones that are terminals need NT-MODE. The order of the members matters: side is read
// while board is built, calls refers to korb, and destruction runs backwards, so phones and calls
// go before the KORB and the board.
struct Installation {
    explicit Installation(Side peers_side, sim::KorbOptions korb_options = {})
        : side(peers_side),
          board({.speed = kSpeed, .config = {{"ISDMODE", side == Side::kTerminal ? "NT-MODE" : "TE-MODE"}}}),
          korb(std::move(korb_options)) {}

    // Phones plugged into the same line number open the same line and so share a bus. The
    // reference stays valid when more phones follow, because phones is a list.
    Phone& plug_in(unsigned line, Habits habits = {}, std::optional<uint8_t> fixed_tei = {}) {
        return phones.emplace_back(board.path("line" + std::to_string(line)),
                                   sim::phone::PhoneOptions{{side, fixed_tei, kPatientLink}, habits});
    }

    // A frame that is sent before the line is up would cost a T303 or T202.
    [[nodiscard]] bool await_line(unsigned line) {
        return side == Side::kExchange ||
               wait_until([&] { return board.control("peb " + std::to_string(line) + " active") == "1"; });
    }

    [[nodiscard]] bool await_end(Phone& phone, Phone::CallId id, unsigned port) {
        // The records of both ends must show the end, and the KORB side must have settled, before
        // messages are compared or another call starts.
        return wait_until([&] { return phone.call(id).ended() && calls.call(port).ended() && calls.settled(); });
    }

    // One whole call. Each end must get exactly what the other has sent.
    void converse(Phone& phone, unsigned port, bool from_korb, bool korb_clears, bool overlap = false) {
        SCOPED_TRACE(testing::Message() << "from KORB " << from_korb << ", KORB clears " << korb_clears);
        // Two ports share a line, so the second value alternates between 1 and 2: port 6 gives 1
        // and port 7 gives 2.
        const Dialling dialling{"472", port % 2 + 1, overlap, {kGreeting}};
        // Taken before dialling, the count is the index that the new call will get, whichever end
        // places it. No other call may reach this phone in between.
        const Phone::CallId id = phone.call_count();
        from_korb ? calls.dial(port, dialling) : static_cast<void>(phone.dial(dialling));
        // The called end gets the CONNECT ACKNOWLEDGE, and may be active before it arrives.
        // Hanging up earlier could let the clearing cross it and upset the comparison below.
        ASSERT_TRUE(wait_until([&] {
            return phone.call(id).active() && calls.call(port).active() &&
                   (from_korb ? phone.call(id) : calls.call(port)).received.back().type == Type::kConnectAcknowledge;
        }));
        korb_clears ? calls.hang_up(port) : phone.hang_up(id);
        ASSERT_TRUE(await_end(phone, id, port));
        ASSERT_TRUE(korb.sync());

        // Received at one end against sent at the other, in both directions: a message that the
        // board loses, adds, reorders or alters shows up here.
        EXPECT_EQ(in_hex(phone.call(id).received), in_hex(calls.call(port).sent));
        EXPECT_EQ(in_hex(calls.call(port).received), in_hex(phone.call(id).sent));
        // The called end must have the whole number, also when overlap dialling has delivered it
        // in pieces.
        EXPECT_EQ((from_korb ? phone.call(id) : calls.call(port)).number, "472");
    }

    // The four ways of beginning and ending a call, then overlap dialling from either end. The KORB calls first: its
    // three quick answers to a call would not all wait for a data link that is still down.
    void converse_every_way(Phone& phone, unsigned line) {
        for (const unsigned way : {0, 1, 2, 3, 4, 5}) {
            ASSERT_NO_FATAL_FAILURE(converse(phone, 2 * line + way / 3, way % 2 == 0, way & 2, way & 4));
        }
    }

    // Wireshark finds no fault in the line's capture, and a CONNECT ACKNOWLEDGE for each call that was answered.
    void expect_clean_capture(unsigned line, size_t answered) {
        // Faults and acknowledgements pass the same filter, so one comparison checks both. For two
        // answered calls exactly two rows of 0x0f with an empty expert message are right; a faulty
        // frame adds a row or fills the second field.
        const char* const filter =
            "!lapd || _ws.malformed || _ws.expert.severity >= warning || q931.message_type == 15";
        EXPECT_EQ(
            board.decode("line" + std::to_string(line) + ".pcap", filter, {"q931.message_type", "_ws.expert.message"}),
            Texts(answered, "0x0f\t"));
    }

    // Must stay in front of board, whose initialiser reads it.
    const Side side;
    Board board;
    sim::Korb korb;
    sim::KorbCalls calls{korb, {.habits = {.ring_time = std::chrono::milliseconds{50}}}};
    std::list<Phone> phones;
};

constexpr Habits kQuick{.ring_time = std::chrono::milliseconds{50}};

TEST(IsdnCalls, TheBoardAsUserMultipointAndPointToPoint) {
    // With these two the board puts an IE in front of every event's body, and one behind it.
    Installation site{Side::kExchange, {.extra_ies = hex("48 02 12 34 60 01 01")}};
    Phone& multipoint = site.plug_in(0, kQuick);
    Phone& point_to_point = site.plug_in(1, kQuick, 0);
    ASSERT_TRUE(site.korb.await_registration());
    ASSERT_TRUE(site.korb.command(2, kLineAttributes, hex("3D 01 00")) && site.korb.sync());

    ASSERT_NO_FATAL_FAILURE(site.converse_every_way(multipoint, 0));
    ASSERT_NO_FATAL_FAILURE(site.converse_every_way(point_to_point, 1));
    // Automatic TEIs start at 64, while 0 is the fixed value for point-to-point, so the two
    // numbers show which procedure each line used.
    EXPECT_EQ(multipoint.station().tei(), 64);
    EXPECT_EQ(point_to_point.station().tei(), 0);
    // Six calls, one for each way in converse_every_way(), and all of them are answered.
    site.expect_clean_capture(0, 6);
    site.expect_clean_capture(1, 6);
}

TEST(IsdnCalls, TheBoardAsNetworkWithAutomaticAndFixedTeis) {
    Installation site{Side::kTerminal};
    Phone& automatic = site.plug_in(0, kQuick);
    Phone& fixed = site.plug_in(3, kQuick, 0);
    ASSERT_TRUE(site.korb.await_registration() && site.await_line(0) && site.await_line(3));

    ASSERT_NO_FATAL_FAILURE(site.converse_every_way(automatic, 0));
    ASSERT_NO_FATAL_FAILURE(site.converse_every_way(fixed, 3));
    site.expect_clean_capture(0, 6);
    site.expect_clean_capture(3, 6);
}

TEST(IsdnCalls, TwoTerminalsOnABus) {
    Installation site{Side::kTerminal};
    Phone& ringing = site.plug_in(0, {.answer = Answer::kRing});
    Phone& answering = site.plug_in(0, {.answer = Answer::kConnect});
    ASSERT_TRUE(site.korb.await_registration() && site.await_line(0));

    // The second is slower, and connects without having alerted.
    for (Phone* phone : {&ringing, &answering}) {
        // Both links are up before the call, so that setting them up does not decide which phone
        // answers first.
        phone->station().establish();
        ASSERT_TRUE(wait_until([&] { return phone->station().established(); }));
    }
    answering.station().set_faults({.delay = std::chrono::milliseconds{200}});
    site.calls.dial(0, {"11"});
    ASSERT_TRUE(wait_until([&] { return answering.call(0).active() && ringing.call(0).ended(); }));
    EXPECT_EQ(ringing.call(0).received.back().type, Type::kRelease);
    // The delay has done its work, and would only slow down the link test that follows.
    answering.station().set_faults({});

    // The board restores the link that the terminal has released, and the call goes on.
    const auto frames_before = answering.station().frames().size();
    // The second byte holds the TEI shifted left by one with the lowest bit set: TEI 64 gives
    // 0x81, and the frame is 02 81 7F.
    const Buffer sabme{0x02, static_cast<uint8_t>(*answering.station().tei() << 1 | 1), 0x7F};
    answering.station().release();
    ASSERT_TRUE(wait_until([&] {
        const auto frames = answering.station().frames();
        return std::find(frames.begin() + frames_before, frames.end(), sabme) != frames.end();
    }));
    // Checked after the SABME has been seen, since on its own this could still be the state from
    // before the release.
    ASSERT_TRUE(wait_until([&] { return answering.station().established(); }));
    site.calls.hang_up(0);
    ASSERT_TRUE(site.await_end(answering, 0, 0));
    EXPECT_EQ(answering.call(0).cause, sim::q931::kNormalClearing);

    // The only terminal that rings rejects the call after T312.
    answering.set_habits({.answer = Answer::kIgnore});
    // The ring time has to outlast T312, so that the rejection comes when the board no longer
    // waits for other terminals.
    ringing.set_habits({.answer = Answer::kRingAndReject, .ring_time = std::chrono::seconds{7}});
    site.calls.dial(1, {"11"});
    ASSERT_TRUE(site.await_end(ringing, 1, 1));
    // An ALERTING (01) and a RELEASE (4D) are all that the KORB gets. The 8A names channel B2,
    // which fits port 1: 1 % 2 + 1 = 2.
    EXPECT_EQ(in_hex(site.calls.call(1).received), (Texts{"01 18 01 8A", "4D 08 02 80 AC"}));
    // Just the first call was connected, hence one acknowledgement.
    site.expect_clean_capture(0, 1);
}

// Keeps both ports of all four lines busy at the same time, over six rounds with changing
// directions.
TEST(IsdnCalls, EightAtOnce) {
    Installation site{Side::kTerminal};
    std::vector<Phone*> phones;
    for (unsigned line = 0; line < 4; ++line) phones.push_back(&site.plug_in(line, kQuick));
    ASSERT_TRUE(site.korb.await_registration());
    for (unsigned line = 0; line < 4; ++line) ASSERT_TRUE(site.await_line(line));

    // The member pointer selects the state to wait for, active or ended, which must hold for all
    // eight ports in the same pass.
    const auto all_calls = [&](unsigned round, bool (sim::q931::CallRecord::*are)() const) {
        return wait_until([&] {
            for (unsigned port = 0; port < 8; ++port) {
                // Each phone has two calls in a round: port 5 in round 2 looks at phone 2, call 2
                // * 2 + 1 = 5. Which of the two came first does not matter, as the other port
                // checks the other index.
                if (!(site.calls.call(port).*are)() || !(phones[port / 2]->call(2 * round + port % 2).*are)())
                    return false;
            }
            return site.calls.settled();
        });
    };
    for (unsigned round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (unsigned port = 0; port < 8; ++port) {
            // In rounds 0 and 3 the phones place all calls, in 1 and 4 the KORB does, and in 2 and
            // 5 the even ports are dialled by the KORB and the odd ones by the phones.
            const bool from_korb = round % 3 == 2 ? port % 2 == 0 : round % 3 == 1;
            from_korb ? site.calls.dial(port, {"11"})
                      : static_cast<void>(phones[port / 2]->dial({"201", port % 2 + 1}));
        }
        ASSERT_TRUE(all_calls(round, &sim::q931::CallRecord::active));
        for (unsigned port = 0; port < 8; ++port) site.calls.hang_up(port);
        ASSERT_TRUE(all_calls(round, &sim::q931::CallRecord::ended));
    }
}

// Runs gwsim as a program of its own, so no Board looks after the state directory. It is cleared
// here, and stays behind if an ASSERT ends the test early.
TEST(IsdnCalls, GwsimPlacesAWholeCallWithAudio) {
    const auto bin = sim::program_directory();
    const auto state = bin.parent_path() / "boards/IsdnCalls.gwsim";
    std::filesystem::remove_all(state);
    const std::string gwsim = (bin / "gwsim").string() + " --call --speed 2 --state " + state.string();
    // uniq merges equal neighbours only. That shrinks a long audio stream to a few lines, but
    // would not hide a whole call that is repeated.
    const auto fields = [&](const char* capture, const std::string& options) {
        return shell("HOME=" + state.string() + " tshark 2>/dev/null -n -T fields -r " + (state / capture).string() +
                     " " + options + " | uniq");
    };

    // The second run finds the files of the first.
    for (const char* mode : {"TE-MODE", "NT-MODE"}) {
        const auto run = sim::run_shell(gwsim + " --set ISDMODE=" + mode + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "the KORB got SETUP, B1, number 201"));
    }
    // One call from SETUP (05) to RELEASE COMPLETE (5a). Frames of the first run would put a
    // second sequence in front, so the capture must hold the second run alone.
    EXPECT_EQ(fields("line0.pcap", "-Y q931 -e q931.message_type"), "0x05\n0x02\n0x01\n0x07\n0x0f\n0x45\n0x4d\n0x5a\n");
    // sort brings the lines of each sender together for uniq, leaving one line for each direction.
    // Payload type 8 is A-law, and !icmp drops error messages that quote an RTP packet.
    EXPECT_EQ(fields("lan.pcap", "-d udp.port==8002,rtp -Y 'rtp && !icmp' -e ip.src -e rtp.p_type | sort"),
              "10.10.10.2\t8\n10.10.10.253\t8\n");
    std::filesystem::remove_all(state);
}

}  // namespace
}  // namespace gw::test
