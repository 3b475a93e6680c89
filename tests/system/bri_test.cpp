// Layers 1 and 2 of the running board, against the phone model on the line sockets.
#include <list>
#include <numeric>
#include <set>

#include "sim/models/korb/korb.h"
#include "sim/models/phone/station.h"
#include "tests/support/bytes.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

using sim::phone::BChannel;
using sim::phone::Faults;
using sim::phone::Side;
using sim::phone::Station;
using Texts = std::vector<std::string>;

// Numbers of the commands and events exchanged with the KORB, not message types on the line. A
// message carries its own type as the first byte of the body: kSetup goes with 05, kConnect with
// 07.
constexpr uint8_t kLineAttributes = 70;
constexpr uint8_t kConnect = 0xA2;
constexpr uint8_t kSetup = 0xA5;
constexpr uint8_t kInformation = 0xB6;
constexpr uint8_t kPppEnable = 190;
constexpr uint8_t kBChannelData = 192;

// From the message type on: speech, on B1.
const Buffer kSetupBody = hex("05 04 03 80 90 A3 18 01 89");

// A running board with a KORB model and the stations plugged into its lines. The board takes the
// role opposite to the stations: terminals face a board in NT-MODE, an exchange faces one in
// TE-MODE.
struct Site {
    Site(Side peers_side, unsigned speed)
        : side(peers_side),
          board({.speed = speed, .config = {{"ISDMODE", side == Side::kTerminal ? "NT-MODE" : "TE-MODE"}}}) {}

    // Patient, since a stalled host must not look like a dead board.
    Station& plug_in(unsigned line, std::optional<uint8_t> fixed_tei = {}) {
        // Stations given the same line share its bus. Without a fixed TEI a station takes part in
        // TEI assignment.
        return stations.emplace_back(board.path("line" + std::to_string(line)),
                                     sim::phone::StationOptions{side, fixed_tei, {.n200 = 20}});
    }

    bool is_active(unsigned line) { return board.control("peb " + std::to_string(line) + " active") == "1"; }

    void expect_clean_capture() {
        EXPECT_EQ(board.decode("line0.pcap", "!lapd || _ws.malformed || _ws.expert.severity >= warning"), Texts{});
    }

    // Must stay declared before board, whose initializer reads it.
    const Side side;
    Board board;
    sim::Korb korb;
    // A list, because plug_in hands out references that must stay valid as more stations are
    // added.
    std::list<Station> stations;
};

// False when the link is not up before wait_until gives up.
bool establish(Station& station) {
    station.establish();
    return wait_until([&] { return station.established(); });
}

TEST(Bri, TheUserSideBringsALineUpWhenItHasSomethingToSend) {
    Site site{Side::kExchange, 2};
    Station& multipoint = site.plug_in(0);
    Station& called = site.plug_in(1, 0);
    Station& calling = site.plug_in(2, 0);
    ASSERT_TRUE(site.korb.await_registration());
    EXPECT_FALSE(site.is_active(0));

    // A single identity request: none was lost while the line came up.
    ASSERT_TRUE(site.korb.command(0, kSetup, kSetupBody));
    ASSERT_TRUE(wait_until([&] { return !multipoint.messages().empty(); }));
    const std::vector<Buffer> frames = multipoint.frames();
    ASSERT_GE(frames.size(), 3U);
    // The board asks for any TEI, which is the closing FF, before it sends anything else.
    EXPECT_TRUE(to_hex(frames[0]).starts_with("FC FF 03 0F") && to_hex(frames[0]).ends_with("01 FF"));
    // The second address byte is the TEI shifted left with the low bit set: 81 is TEI 64. 7F is
    // SABME, and the SETUP may follow only once the link stands.
    EXPECT_EQ(to_hex(frames[1]), "00 81 7F");
    EXPECT_EQ(frames[2], hex("00 81 00 00 08 01 04") + kSetupBody);
    site.expect_clean_capture();

    for (const unsigned port : {2, 4}) ASSERT_TRUE(site.korb.command(port, kLineAttributes, hex("3D 01 00")));
    ASSERT_TRUE(site.korb.command(2, kSetup, kSetupBody));
    ASSERT_TRUE(wait_until([&] { return !called.messages().empty(); }));
    // With a fixed TEI there is no identity request, so SABME is the first frame, to TEI 0.
    EXPECT_EQ(to_hex(called.frames().at(0)), "00 01 7F");

    calling.send_message(hex("08 01 07") + kSetupBody);
    EXPECT_TRUE(site.korb.await_event(4, kSetup));
}

TEST(Bri, TerminalsOnABusKeepTheirLinksWhenOneVerifiesOrFallsSilent) {
    Site site{Side::kTerminal, 3};
    Station& verifying = site.plug_in(0);
    Station& failing = site.plug_in(0);
    Station& bystander = site.plug_in(0);
    ASSERT_TRUE(site.board.wait_until_up() && wait_until([&] { return site.is_active(0); }));
    // The board hands out TEIs in the order of asking, from 64: verifying gets 64, failing 65 and
    // bystander 66.
    uint8_t tei = 64;
    for (Station& terminal : site.stations) {
        ASSERT_TRUE(establish(terminal));
        EXPECT_EQ(terminal.tei(), tei++);
    }
    // Removals are broadcast, so the bystander sees them for the whole bus. The last byte is the
    // TEI shifted left with the low bit set, so 83 gives 65. The set folds repeats into one.
    const auto removals = [&] {
        std::set<int> teis;
        for (const Buffer& frame : bystander.frames()) {
            if (to_hex(frame).starts_with("FE FF 03 0F 00 00 06")) teis.insert(frame.back() >> 1);
        }
        return teis;
    };

    // An N(R) that cannot be right spares the wait for T203: the board tries to establish that link anew.
    verifying.verify_tei();
    // Silence has to come before the bad frame, so that the board's attempts to set up the link
    // again go unanswered.
    failing.set_faults({.silent = true});
    failing.send_frame(hex("02 83 01 0A"));
    ASSERT_TRUE(wait_until([&] { return !removals().empty(); }));

    EXPECT_EQ(removals(), std::set{65});
    // Just one terminal answers an identity check, the one that asked for it.
    EXPECT_EQ(site.board.decode("line0.pcap", "tei.msg == 5", {"tei.action"}), Texts{"64"});
    // The two other links must still carry a message, and one SABME each in the capture shows that
    // they were never set up again.
    for (Station* terminal : {&verifying, &bystander}) {
        terminal->send_message(hex("08 01 01 5A"));
        EXPECT_TRUE(wait_until([&] { return terminal->all_acknowledged(); }));
        EXPECT_EQ(
            site.board.decode("line0.pcap", "lapd.control == 0x7f && lapd.tei == " + std::to_string(*terminal->tei()))
                .size(),
            1U);
    }
    site.expect_clean_capture();
}

// Loses every `period`-th frame and doubles an I frame in each `period` of them. What else crosses the line, and so
// which frame a count falls on, depends on the timers; but a doubled I frame is always out of sequence, so the board
// must answer one with REJ however the frames fall.
Faults::Filter unreliable(unsigned period) {
    return [period, frames = 0U, i_frames = 0U](Bytes frame) mutable {
        if (++frames % period == 0) return Faults::Fate::kLose;
        const bool is_i_frame = frame.size() > 2 && (frame[2] & 1) == 0;
        return is_i_frame && ++i_frames % period == 2 ? Faults::Fate::kDouble : Faults::Fate::kPass;
    };
}

TEST(Bri, MessagesArriveOnceAndInOrderOverABadLine) {
    Site site{Side::kTerminal, 3};
    Station& terminal = site.plug_in(0);
    ASSERT_TRUE(site.korb.await_registration());
    terminal.send_message(hex("08 01 01") + kSetupBody);
    ASSERT_TRUE(site.korb.await_event(0, kSetup));
    // The call is brought up over a good line first; these two commands give the two messages
    // waited for next.
    ASSERT_TRUE(site.korb.command(0, 0xA1, hex("02 18 01 89")) && site.korb.command(0, kConnect, hex("07")));
    ASSERT_TRUE(wait_until([&] { return terminal.messages().size() == 2; }));

    // Unlike periods keep the losses of the two directions from falling in step.
    terminal.set_faults({.sending = unreliable(7), .receiving = unreliable(9)});
    std::vector<Buffer> expected = terminal.messages();
    for (uint8_t digit = '0'; digit <= '9'; ++digit) {
        const Buffer body = hex("7B 2C 01") + Buffer{digit};
        // Digits 0, 4 and 8 have codes divisible by 4, so three times a CRC error comes on top of
        // the filters.
        if (digit % 4 == 0) site.board.control("peb 0 d bad-crc");
        terminal.send_message(hex("08 01 01") + body);
        ASSERT_TRUE(site.korb.command(0, kInformation, body));
        // The board's messages carry the call reference with its flag bit set, 81, since the
        // terminal began the call.
        expected.push_back(hex("08 01 81") + body);
        EXPECT_EQ(site.korb.await_event(0, kInformation).value().body, body);
    }
    // At least as many, not exactly: a message delivered twice then fails the comparison below
    // instead of passing unseen.
    ASSERT_TRUE(
        wait_until([&] { return terminal.messages().size() >= expected.size() && terminal.all_acknowledged(); }));
    EXPECT_EQ(terminal.messages(), expected);
    EXPECT_FALSE(site.korb.await_event(0, kInformation, {}));
    EXPECT_FALSE(site.board.decode("line0.pcap", "lapd.control.s_ftype == 2").empty()) << "no REJ";
    site.expect_clean_capture();

    // The longest frame is acknowledged; one byte more, and the board establishes the link anew.
    terminal.set_faults({});
    // Counts the SABMEs that the board sent to TEI 64. The terminal set up the link itself, so 0
    // also shows that the bad line never made the board start over.
    const auto sabmes = [&] {
        const std::vector<Buffer> frames = terminal.frames();
        return std::count(frames.begin(), frames.end(), hex("02 81 7F"));
    };
    terminal.send_message(Buffer(260, 0));
    ASSERT_TRUE(wait_until([&] { return terminal.all_acknowledged(); }));
    EXPECT_EQ(sabmes(), 0);
    // The message above made a frame of 264 bytes, with two of address and two of control. This
    // one has a single control byte, 03 for UI, and 262 more, so 265. UI has no sequence number
    // that could be at fault instead.
    terminal.send_frame(hex("00 81 03") + Buffer(262, 0));
    EXPECT_TRUE(wait_until([&] { return sabmes() != 0; }));
}

// The first byte is the line's number, by which the test later tells whose frame it is.
Buffer data_frame(unsigned line, size_t size) {
    Buffer frame(size);
    std::iota(frame.begin(), frame.end(), static_cast<uint8_t>(line));
    return frame;
}

BChannel data_channel(unsigned line) { return line % 2 == 0 ? BChannel::kB1 : BChannel::kB2; }
unsigned data_circuit(unsigned line) { return 2 * line + line % 2; }

// The byte in front is 1 when more follows and 0 on the last part. A frame of 1505 bytes goes as
// 800 and 705, one of 800 whole. There is one split at most, which is enough for the sizes used
// here.
bool send_in_parts(sim::Korb& korb, unsigned circuit, Buffer frame) {
    if (frame.size() > 800) {
        if (!korb.command(circuit, kBChannelData, Buffer{1} + Buffer{frame.begin(), frame.begin() + 800})) return false;
        frame.erase(frame.begin(), frame.begin() + 800);
    }
    return korb.command(circuit, kBChannelData, Buffer{0} + frame);
}

// Every line's frames come on the circuit that was enabled last.
Buffer receive_in_parts(sim::Korb& korb) {
    // Joins parts until one is marked 0. A part that fails to arrive throws from value() and so
    // ends the test.
    Buffer frame;
    for (bool more = true; more;) {
        const Buffer body = korb.await_event(data_circuit(3), kBChannelData).value().body;
        more = body.at(0) == 1;
        frame.insert(frame.end(), body.begin() + 1, body.end());
    }
    return frame;
}

TEST(Bri, FourLinesCarryBChannelDataAtOnce) {
    Site site{Side::kTerminal, 3};
    std::vector<Station*> terminals;
    for (unsigned line = 0; line < 4; ++line) terminals.push_back(&site.plug_in(line));
    ASSERT_TRUE(site.korb.await_registration());
    for (unsigned line = 0; line < 4; ++line) {
        ASSERT_TRUE(wait_until([&] { return site.is_active(line); }));
        ASSERT_TRUE(site.korb.command(data_circuit(line), kPppEnable));
    }

    // An empty command leaves the first part where it is.
    ASSERT_TRUE(site.korb.command(0, kBChannelData, hex("01 EE")) && site.korb.command(0, kBChannelData) &&
                site.korb.command(0, kBChannelData, hex("00 77")));
    ASSERT_TRUE(site.korb.sync());

    // A round is as much as the driver's rings hold, so it does not matter how slow the host is.
    std::array<std::vector<Buffer>, 4> expected;
    // The two parts sent above must arrive joined, ahead of the frames of the first round.
    expected[0].push_back(hex("EE 77"));
    // The first round tries sizes about 16 and 800. The second starts with 1505 bytes, one too
    // many, which must vanish in both directions while the 1504 after it pass.
    for (const auto& round : {std::array<size_t, 4>{15, 16, 799, 800}, {1505, 1504, 1504, 1504}}) {
        size_t passing = 0;
        for (const size_t size : round) {
            for (unsigned line = 0; line < 4; ++line) {
                // The same frame goes both ways at once, so one list of expected frames serves
                // both directions.
                terminals[line]->send_b_frame(data_channel(line), data_frame(line, size));
                ASSERT_TRUE(send_in_parts(site.korb, data_circuit(line), data_frame(line, size)));
                if (size <= 1504) expected[line].push_back(data_frame(line, size));
            }
            passing += size <= 1504 ? 1 : 0;
        }
        std::array<std::vector<Buffer>, 4> received;
        for (size_t count = 0; count < 4 * passing; ++count) {
            const Buffer frame = receive_in_parts(site.korb);
            // Lines may interleave in any order; only the order within a line is checked.
            received.at(frame.at(0)).push_back(frame);
        }
        for (unsigned line = 0; line < 4; ++line) {
            const auto on_line = [&] { return terminals[line]->b_frames(data_channel(line)); };
            ASSERT_TRUE(wait_until([&] { return on_line().size() >= expected[line].size(); }));
            EXPECT_EQ(on_line(), expected[line]);
            // The station's list has grown since the start, but received holds this round alone,
            // so it is compared with the last frames expected.
            EXPECT_EQ(received[line], std::vector<Buffer>(expected[line].end() - passing, expected[line].end()));
        }
    }
}

}  // namespace
}  // namespace gw::test
