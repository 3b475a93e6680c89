/*
 * Checks the statistics, port blocking and alarms that call control offers to network management.
 * Command 144 starts or stops a counter request, whose reports come back as events of the same
 * code; command 145 blocks, frees and shows ports. The tests choose the DSP's counters by
 * rewriting the answers of its model, open calls with connect_call() and then read the reports
 * from the event queue. Reports and alarms are timed by the ticks of run(), but the DSP model
 * works on a thread in real time.
 */
#include <map>
#include <thread>

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/nms/counters.h"
#include "app/callctl/nms/dsp_alarms.h"
#include "app/callctl/voice/channel.h"
#include "app/core/text.h"
#include "sim/platform/csme.h"
#include "tests/app/callctl/control/board_fixture.h"

namespace gw::test {
namespace {

using namespace callctl;

class Nms : public BoardControl {
protected:
    void SetUp() override { start_registered(); }

    // IE 01 is the id that reports repeat, 02 starts with 01 and stops with 00, then come item,
    // period and count. IEs in `more` narrow the request, for example to ports.
    void request(int id, int item, int period, int count, const std::string& more = "") {
        command(144,
                core::format("01 04 %08X 02 01 01 03 01 %02X 04 01 %02X 05 02 %04X", id, item, period, count) + more);
    }
    void stop(int id) { command(144, core::format("01 04 %08X 02 01 00", id)); }

    // From now on the DSP's answers of that type hold these 32-bit counters, by byte offset, and are `size` bytes long.
    static void let_dsp_count(sim::dsp::Type type, size_t size, const std::map<size_t, uint32_t>& counters) {
        Buffer answer(size);
        for (const auto& [offset, value] : counters) store_le32(&answer.at(offset), value);
        // The lambda holds a copy of the answer, as it is called long after this function has
        // returned.
        sim::board_dsp().rewrite_answers([type, answer](sim::dsp::Message& message) {
            for (auto& command : message.commands) {
                // Offsets count from the start of the answer, but its first 8 bytes are not among
                // the parameters, so a counter has to lie at 8 or beyond.
                if (command.type == type) command.parameters = sim::dsp::to_words(Bytes{answer}.subspan(8));
            }
        });
    }

    // The counters of the one report that is waiting.
    std::vector<uint32_t> reported() {
        const Buffer body = hex(take_events().at(0).body);
        std::vector<uint32_t> counters;
        // The counters follow 18 bytes: 6 for the id, 3 each for item and period, 4 for the report
        // number, and 2 for the id and length of IE 06.
        for (size_t at = 18; at < body.size(); at += 4) counters.push_back(load_be32(&body[at]));
        return counters;
    }
};

constexpr auto kVoice = sim::dsp::Type::kVoiceStatistics;
using Counters = std::vector<uint32_t>;

TEST_F(Nms, ReportsFollowPeriodAndCount) {
    // Period 3 is 3000 ticks and count 3 gives reports 0, 1 and 2. The zeros of the next request
    // give two reports 1000 ticks apart, and the third request gives none.
    request(0xA1, 1, 3, 3);
    request(0xA2, 2, 0, 0, "30 01 01");
    request(0xA3, 3, 1, 9, "30 01 03");
    std::string timeline;
    for (const Event& event : run(20000)) {
        ASSERT_EQ(event.code, 0x90);
        // Shows the 18 bytes before the counters: 18 x 3 - 1 = 53 characters.
        timeline += core::format("%u: %s\n", event.tick, event.body.substr(0, 53).c_str());
    }
    EXPECT_EQ(timeline,
              "0: 01 04 00 00 00 A1 03 01 01 04 01 03 05 02 00 00 06 50\n"
              "0: 01 04 00 00 00 A2 03 01 02 04 01 00 05 02 00 00 06 20\n"
              "1000: 01 04 00 00 00 A2 03 01 02 04 01 00 05 02 00 01 06 20\n"
              "3000: 01 04 00 00 00 A1 03 01 01 04 01 03 05 02 00 01 06 50\n"
              "6000: 01 04 00 00 00 A1 03 01 01 04 01 03 05 02 00 02 06 50\n");
}

TEST_F(Nms, FiveRequestsRunAtATime) {
    // Each accepted request reports at once, so five events mean that the sixth found no slot.
    for (int id = 1; id <= 6; ++id) request(id, 1, 1, 9);
    EXPECT_EQ(take_events().size(), 5U);
    // The sixth never ran, so stopping it sends nothing. Stopping the second sends a last report
    // and frees its slot, and the new request adds its first: two events.
    stop(6);
    EXPECT_EQ(take_events().size(), 0U);
    stop(2);
    request(6, 1, 1, 9);
    EXPECT_EQ(take_events().size(), 2U);
}

TEST_F(Nms, VoiceCountersAreSummedAcrossCalls) {
    for (const uint8_t port : {1, 2, 3}) connect_call(port);
    let_dsp_count(kVoice, 180,
                  {{56, 100}, {76, 90}, {64, 1}, {84, 2}, {96, 4}, {100, 5}, {104, 6}, {116, 7}, {156, 3}, {176, 5}});
    request(1, 2, 1, 9, "30 01 02 31 03 01 09 03");
    // Some counters are sums of two fields: 3 is 1 + 2 from offsets 64 and 84, 8 is 3 + 5 from 156
    // and 176.
    EXPECT_EQ(reported(), (Counters{100, 90, 3, 4, 5, 6, 7, 8}));

    // The DSP counts on within a call, so the 150 replaces the 100 of the first report instead of
    // adding to it.
    let_dsp_count(kVoice, 180,
                  {{56, 150}, {76, 95}, {64, 1}, {84, 2}, {96, 4}, {100, 5}, {104, 6}, {116, 7}, {156, 3}, {176, 5}});
    Dctl_Destroy_Channel(1);
    connect_call(1);
    // An answer of 60 bytes ends right after the counter at 56. The new call adds 20 to the 150 of
    // the ended one, and the counters that the answer lacks keep their sums.
    let_dsp_count(kVoice, 60, {{56, 20}});
    stop(1);
    EXPECT_EQ(reported(), (Counters{170, 95, 3, 4, 5, 6, 7, 8}));

    // A packet request takes the counters of ending calls too, and must not pass them on with its slot.
    request(2, 1, 1, 9);
    Dctl_Destroy_Channel(1);
    stop(2);
    take_events();
    request(3, 2, 1, 9, "30 01 00 31 01 01");
    // Parentheses, not braces: eight counters of 0.
    EXPECT_EQ(reported(), Counters(8, 0));
}

TEST_F(Nms, FaxCountersAreReadFromTheirOddOffsets) {
    connect_call(0);
    let_dsp_count(sim::dsp::Type::kFaxStatistics, 92,
                  {{20, 0x00090063},
                   {24, 10},
                   {28, 11},
                   {36, 1},
                   {40, 2},
                   {44, 3},
                   {48, 4},
                   {52, 5},
                   {56, 6},
                   {60, 7},
                   {64, 8},
                   {78, 12}});
    request(1, 3, 1, 9, "30 01 01");
    EXPECT_EQ(reported(), (Counters{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(PacketCounters, AreThoseOfEth0Itself) {
    // veth0 and eth0.5 only resemble the name. The eth0 line has no space after its colon, and its
    // byte count does not fit in 32 bits.
    const auto counters = parse_packet_counters(
        " veth0: 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
        "eth0.5: 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
        "  eth0:5000000000  2 3 4 5 6 7 8   9 10 11 12 13 14 15 16\n");
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->received.bytes, 5000000000U);
    EXPECT_EQ(counters->received.packets, 2U);
    EXPECT_EQ(counters->transmitted.packets, 10U);
    EXPECT_EQ(counters->transmitted.faults, (std::array<uint32_t, 6>{11, 12, 13, 14, 15, 16}));
    EXPECT_FALSE(parse_packet_counters("eth01: 1 2\n"));
}

TEST_F(Nms, PortsAreBlockedOnceTheirCallsHaveEnded) {
    // Asks for all ports. The last four bytes are ports 0 to 3: 00 is free, 01 has a call, 02 is
    // blocked.
    const auto status = [this] {
        command(145, "01 01 01");
        return take_events().at(0).body;
    };
    connect_call(1);
    connect_call(3);
    // Blocks ports 1 and 2. Port 2 has no call and is blocked at once, while port 1 stays at 01
    // until its call ends.
    command(145, "01 01 03 02 02 01 02");
    EXPECT_EQ(status(), "01 01 01 02 04 FF FF FF FF 03 01 01 04 04 00 01 02 01");
    ISDB_SendEventToKORP(1, 0xAE);
    ISDB_SendEventToKORP(2, 0xAE);
    // Of the two events only one goes out.
    EXPECT_EQ(take_events().size(), 1U);

    // Action 06 also ends the call: port 1 is released and then shows 02. Port 4 does not exist,
    // and port 3 keeps its 01.
    command(145, "01 01 06 02 03 01 04 03");
    EXPECT_EQ(take_calls(), "release 1");
    EXPECT_TRUE(status().ends_with("00 02 02 01"));

    // Action 02 frees the ports listed, 05 blocks all and 04 frees all; port 3 shows its call
    // throughout.
    command(145, "01 01 02 02 01 02");
    EXPECT_TRUE(status().ends_with("00 02 00 01"));
    command(145, "01 01 05");
    EXPECT_TRUE(status().ends_with("02 02 02 01"));
    command(145, "01 01 04");
    EXPECT_TRUE(status().ends_with("00 00 00 01"));
}

TEST_F(Nms, TenAlarmsWaitForTheNextCheck) {
    // There is room for ten alarms, so the eleventh, code 10, is refused.
    for (uint16_t code = 0; code < 11; ++code)
        EXPECT_EQ(saveDspAlarm(AlarmKind::kErrorStatus, 0x0102, code), code < 10);
    const auto events = run(250);
    // All ten leave by tick 100, and none is sent again in the remaining 150 ticks.
    ASSERT_EQ(events.size(), 10U);
    EXPECT_EQ(events[9].tick, 100U);
    EXPECT_EQ(events[9].message, "C0 00 00 00 07 02 92 00 0A 01 01 05 02 01 02 03 02 00 09");
}

TEST_F(Nms, ProvokedAlertComesBackAsAnAlarm) {
    makeAlertIND(0x0021);
    std::vector<Event> events;
    // The answer comes in real time while the clock is frozen, so each try sleeps 10 ms and then
    // runs 100 ticks. 6000 tries give up after about a minute, and at(0) then throws.
    for (int tries = 0; tries < 6000 && events.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});  // for the DSP's receive thread
        events = run(100);
    }
    EXPECT_EQ(events.at(0).body, "01 01 03 02 01 FF 03 02 00 21");
}

}  // namespace
}  // namespace gw::test
