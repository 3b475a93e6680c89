/*
 * Boots a simulated board against a simulated KORB and checks how it registers, how it searches
 * for a KORB that falls silent, and what it reports once registered. Each test builds the Board
 * without power, then the Korb, and then calls power_on, so that the KORB is there before the
 * board first registers. Received events wait in a queue from which await_event takes the next
 * match, so the order of those calls has to follow the order in which the board sends. The rest is
 * read from the board's boot count, control answers and capture.
 */
#include <algorithm>

#include "sim/models/far_party/far_party.h"
#include "sim/models/korb/korb.h"
#include "tests/support/bytes.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;
using sim::Korb;
using sim::far_party::FarParty;

constexpr uint8_t kStatus = 0;
constexpr uint8_t kRestart = 1;
constexpr uint8_t kAttributes = 7;
constexpr uint8_t kPoll = 29;
constexpr uint8_t kRegistration = 31;
constexpr uint8_t kStatistics = 144;
constexpr uint8_t kLineControl = 145;
constexpr uint8_t kAlarm = 146;

// On a fast clock a short stall of the host looks like a DSP that does not answer, which stops a boot for good. The
// tests with long waits therefore boot at this speed, and hurry only afterwards.
constexpr unsigned kBootSpeed = 2;

// An event that timed out and an element that is absent both give "none", so a test fails with
// readable text instead of reading an empty optional.
std::string ie_of(const std::optional<sim::KorbEvent>& event, uint8_t id) {
    return event && event->ie(id) ? to_hex(*event->ie(id)) : "none";
}

// Uses up one registration and reads its element 0x32. The tests expect 00 after power-on, 01
// after an ordered restart and 03 when the KORB was lost.
std::string next_start_point(Korb& korb) { return ie_of(korb.await_event(kRegistration), 0x32); }

// The port sends G.711 to the party.
bool connect_call(Korb& korb, unsigned port, const FarParty& party) {
    // Elements are an id, a length and the value: 02 04 0A0A0A02 is element 2 with four bytes, the
    // address 10.10.10.2. The port goes in element 0x17.
    const Buffer rtp_port = sim::gwlnk::ie(0x17, sim::gwlnk::be16(party.port()));
    return korb.command(port, 66, hex("02 04 0A0A0A02  1A 02 01 02  1B 01 08") + rtp_port) && korb.sync();
}

// The RTP packets of all the calls that the time slot has had.
uint32_t packets_sent(Board& board, unsigned slot) {
    const std::string totals = board.control("dsp totals " + std::to_string(slot));
    return static_cast<uint32_t>(std::stoul(totals.substr(totals.find('=') + 1)));
}

bool keeps_hearing(FarParty& party) {
    // Earlier packets are dropped first, so the eleven it waits for have to come after this point.
    party.forget();
    return wait_until([&] { return party.packets().size() > 10; });
}

TEST(Registration, ColdStartBringsCallIdsAndTones) {
    for (const unsigned lines : {2, 4}) {
        Board board{{.lines = lines, .speed = 10}, false};
        Korb korb{{.tones = {{.frequency1 = 400}, {.frequency1 = 425, .frequency2 = 1004, .cadence = {50, 100}}}}};
        board.power_on();
        ASSERT_TRUE(korb.await_registration());

        const auto registration = korb.await_event(kRegistration);
        EXPECT_EQ(registration->body.size(), 60U);
        EXPECT_EQ(registration->ie(0x08), Buffer{static_cast<uint8_t>(2 * lines)});
        // Two lines give 55 + 40 = 95 bytes, four give 135.
        EXPECT_EQ(korb.await_event(0, kStatus)->body.size(), 55 + 20 * lines);
        // Ports count from 0, two to a line, so this is the last one: port 3 at 8016 with two
        // lines, port 7 at 8032 with four.
        EXPECT_EQ(korb.rtp_port(2 * lines - 1, 2), 8000 + 8 * lines);

        ASSERT_TRUE(korb.command(3, 68, hex("1C 02 01 01")) && korb.sync());
        // 01A9 and 03EC are the second tone's 425 and 1004; 03E8 and 07D0 are its cadence of 50
        // and 100, each times 20.
        EXPECT_TRUE(contains(board.control("dsp log 0x8009"), "01A9 00E8 03EC 00E8 03E8 07D0"));

        // A cable that comes back is reported like the answer to a poll.
        korb.set_polling(false);
        ASSERT_TRUE(korb.sync());
        // Empties the queue of earlier poll answers without waiting, so that an old one is not
        // mistaken for the report awaited below.
        while (korb.await_event(kPoll, 0ms)) {
        }
        board.control("dsp link 0");
        board.control("dsp link 1");
        EXPECT_TRUE(korb.await_event(0, kPoll));
        EXPECT_FALSE(korb.await_event(kRegistration, 0ms));
    }
}

TEST(Registration, SilentKorbIsSoughtByMulticast) {
    Board board{{.speed = kBootSpeed}, false};
    Korb korb{{.answers = false}};
    board.power_on();
    ASSERT_TRUE(board.wait_until_up());
    board.control("clock speed 50");
    for (const bool multicast : {false, true, true})
        EXPECT_EQ(korb.await_event(kRegistration).value().multicast, multicast);

    korb.set_answering(true);
    korb.offer_registration();
    ASSERT_TRUE(korb.await_registration());
    const auto to_group =
        board.decode("lan.pcap", "udp.length > 60 && ip.dst == 239.20.19.50", {"ip.src", "udp.dstport"});
    // One datagram for each multicast search in the loop. A third search would make the list
    // longer, so it was the KORB's offer that ended the silence.
    EXPECT_EQ(to_group, std::vector<std::string>(2, "10.10.10.253\t6254"));
}

TEST(Registration, LostKorbIsSoughtDuringACallAndRestartsAnIdleBoard) {
    Board board{{.speed = kBootSpeed}, false};
    Korb korb{{.system_type = 7}};
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    EXPECT_EQ(next_start_point(korb), "00");
    FarParty party;
    ASSERT_TRUE(connect_call(korb, 0, party));

    // Without polls the board takes the KORB for lost. Because a call is up it registers anew
    // without a boot, and the party's stream goes on.
    korb.set_polling(false);
    board.control("clock speed 50");
    EXPECT_EQ(next_start_point(korb), "03");
    ASSERT_TRUE(korb.await_registration());
    EXPECT_TRUE(keeps_hearing(party));
    EXPECT_EQ(board.boots(), 1);

    // The last element names port 0, whose call ends here. Polling is still off, so the now idle
    // board loses the KORB again and this time boots.
    ASSERT_TRUE(korb.command(0, kLineControl, hex("01 01 06  02 01 00")));
    EXPECT_EQ(next_start_point(korb), "03");
    EXPECT_EQ(board.boots(), 2);
}

TEST(Registration, AddressAndDscpFromTheKorbSurviveRestarts) {
    Board board{{.speed = 10}, false};
    Korb korb{{.extra_ies = hex("02 04 0A0A0A4D")}};
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    EXPECT_EQ(board.boots(), 2);
    EXPECT_EQ(korb.await_event(kRegistration)->source, 0x0A0A0AFDU);
    EXPECT_EQ(korb.await_event(kRegistration)->source, 0x0A0A0A4DU);

    FarParty party;
    // 0x2E is DSCP 46. It fills the upper six bits of the DS field, so the capture shows 0x2E << 2
    // = 0xB8.
    ASSERT_TRUE(korb.command(0, kAttributes, hex("59 01 2E")) && connect_call(korb, 1, party));
    const Buffer from_this_korb = sim::gwlnk::ie(0x23, korb.mac());
    // With element 0x77 the order leads to a new registration but no boot, and the call survives.
    // The same order without it, further down, does boot the board.
    ASSERT_TRUE(korb.command(0, kRestart, from_this_korb + hex("77 02 00 01")));
    EXPECT_EQ(ie_of(korb.await_event(kRegistration), 0x77), "00 00 00 00 00 00 00 00");
    ASSERT_TRUE(korb.await_registration());
    EXPECT_TRUE(keeps_hearing(party));
    EXPECT_EQ(board.boots(), 2);

    ASSERT_TRUE(korb.command(0, kRestart, from_this_korb));
    EXPECT_EQ(next_start_point(korb), "01");
    ASSERT_TRUE(korb.await_registration());
    EXPECT_EQ(board.boots(), 3);

    // The events that are as long as a registration, but for the resends: only the first had no DSCP yet.
    auto marks = board.decode("lan.pcap", "ip.src == 10.10.10.77 && udp.dstport == 5588 && udp.length > 80 && !icmp",
                              {"ip.dsfield"});
    EXPECT_EQ(marks.front(), "0x00");
    // unique merges neighbours only, so a packet that fell back to 0x00 after a restart would
    // leave a third entry.
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    EXPECT_EQ(marks, (std::vector<std::string>{"0x00", "0xb8"}));
}

TEST(Registration, RemoteBoardTellsItsMappedAddressAndPollsTheKorb) {
    Board board{{.speed = kBootSpeed, .config = {{"IPMODE", "REMOTE"}}}, false};
    Korb korb{{.polls = false}};
    board.power_on();
    ASSERT_TRUE(korb.await_registration());

    const auto registration = korb.await_event(kRegistration);
    // Ten bytes more than the 60 of a local board: 2 + 4 for the address in element 0x4C and 2 + 2
    // for the port in 0x4D.
    EXPECT_EQ(registration->body.size(), 70U);
    EXPECT_EQ(ie_of(registration, 0x4C), "0A 0A 0A FD");
    // 0x15D4 is 5588, the board's own port, as nothing translates addresses here.
    EXPECT_EQ(ie_of(registration, 0x4D), "15 D4");
    board.control("clock speed 50");
    EXPECT_EQ(to_hex(korb.await_event(0, kPoll).value().body), "AA 01 01");
}

TEST(NetworkManagement, ReportsCountersAndAlarms) {
    Board board{{.speed = 5}, false};
    Korb korb;
    board.power_on();
    ASSERT_TRUE(korb.await_registration());

    ASSERT_TRUE(
        korb.command(0, kStatistics, hex("01 04 00000001  02 01 01  03 01 02  04 01 FF  05 02 0009  30 01 01")));
    ASSERT_TRUE(korb.await_event(kStatistics));
    FarParty party;
    // Two calls on one port, since the total has to include the packets of a call that is already
    // over.
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(connect_call(korb, 2, party) && keeps_hearing(party));
        // Muted first, so that no packet leaves between the last query and the tear-down.
        ASSERT_TRUE(korb.command(2, 67, hex("1A 02 01 02")));
        ASSERT_TRUE(korb.command(0, kLineControl, hex("01 01 06  02 01 02")));
    }
    ASSERT_TRUE(korb.command(0, kStatistics, hex("01 04 00000001  02 01 00")));
    const Buffer voice = korb.await_event(kStatistics).value().ie(6).value();
    EXPECT_EQ(load_be32(&voice.at(0)), packets_sent(board, 4));

    ASSERT_TRUE(korb.command(0, kStatistics, hex("01 04 00000002  02 01 01  03 01 01  04 01 FF  05 02 0009")));
    const Buffer lan = korb.await_event(kStatistics).value().ie(6).value();
    EXPECT_GT(load_be32(&lan.at(4)), 10U) << "packets received";
    // The bound is an average: 11 packets must bring more than 440 bytes.
    EXPECT_GT(load_be32(&lan.at(12)), 40 * load_be32(&lan.at(4))) << "bytes received";

    board.control("dsp alert 0x1234");
    EXPECT_EQ(to_hex(korb.await_event(0, kAlarm).value().body), "01 01 03 02 01 FF 03 02 12 34");
}

}  // namespace
}  // namespace gw::test
