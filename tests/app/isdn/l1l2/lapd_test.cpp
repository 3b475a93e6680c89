// LAPD and TEI management, as message charts (chart.h).
#include "app/core/trace_switches.h"
#include "app/isdn/l1l2/lapd/tei_management.h"
#include "app/isdn/l1l2/primitives.h"
#include "tests/app/isdn/l1l2/chart.h"
#include "tests/support/console_capture.h"

namespace gw::test {
namespace {

using callctl::TeiMode;

struct Scenario {
    const char* name;
    const char* chart;
};

// gtest appends this to the test's name, so within its table it must be unique and hold only
// letters, digits and underscores.
const auto scenario_name = [](const auto& row) { return row.param.name; };

// The board is the network side. The terminal's commands and the board's responses begin with 00, the others with 02.
constexpr char kTerminal64[] = R"(
    plug 1; l1 G3
    > FC FF 03 0F 12 34 01 FF; < FE FF 03 0F 12 34 02 81; l2 TEI Assigned
    > 00 81 7F; < 00 81 73; up ESTABLISHED 64
)";

// Must follow kTerminal64, which plugs the line in and takes TEI 64. The next automatic TEI is
// then 65, and 65 * 2 + 1 is the 83 in these frames.
constexpr char kTerminal65[] = R"(
    > FC FF 03 0F 56 78 01 FF; < FE FF 03 0F 56 78 02 83
    > 00 83 7F; < 00 83 73; up ESTABLISHED 65
)";

// Both sequence counts start at 0 here. Control octets hold them shifted left by one, with the
// poll or final bit lowest: "02 01" is N(S) 1 and N(R) 0 with a poll, and the answer's 05 is N(R)
// 2 with the final bit. The 100 ms after a stimulus count as well, so "wait 850; wait 100" behind
// a request straddles a timer of about 1 s.
constexpr Scenario kEstablishedLink[] = {
    {"ReceivedMessagesAreAcknowledged", R"(
        > 00 81 00 00 08 01; < 00 81 01 02; up DATA 64 08 01
        > 00 81 02 01 08 02; < 00 81 01 05; up DATA 64 08 02
        > 00 81 03 08 03; up UNIT_DATA 64 08 03
        > 00 81 01 01; < 00 81 01 05
        > 00 81 AF 82)"},
    {"OneRejectAsksForAMissingFrame", R"(
        > 00 81 02 00 BB; < 00 81 09 00
        > 00 81 04 00 CC
        > 00 81 04 01 CC; < 00 81 01 01
        > 00 81 00 00 AA; < 00 81 01 02; up DATA 64 AA
        > 00 81 00 00 AA; < 00 81 09 02)"},
    {"TheWindowIsOneFrame", R"(
        down DATA 64 AA; < 02 81 00 00 AA
        down DATA 64 BB; down DATA 64 CC
        > 02 81 01 02; < 02 81 02 00 BB
        > 00 81 00 04 DD; < 02 81 04 02 CC; up DATA 64 DD
        > 02 81 09 04; < 02 81 04 02 CC
        > 02 81 01 06; wait 5000)"},
    {"AnUnacknowledgedFrameIsRepeatedAfterAnEnquiry", R"(
        down DATA 64 AA; < 02 81 00 00 AA
        wait 850; wait 100; < 02 81 01 01; l2 Timer Recovery
        down DATA 64 BB
        > 02 81 01 01; < 02 81 00 00 AA
        wait 1000; < 02 81 01 01
        > 02 81 01 03; < 02 81 02 00 BB; l2 Multiple Frame Established)"},
    {"ABusyPeerIsPolledUntilItIsReady", R"(
        > 02 81 05 00; down DATA 64 AA
        wait 900; < 02 81 01 01
        > 02 81 05 01; wait 1000; < 02 81 01 01
        > 02 81 01 01; < 02 81 00 00 AA)"},
    {"ASilentTerminalLosesItsLinkAndThenItsTei", R"(
        wait 9800; wait 200; < 02 81 01 01
        wait 3000; < 02 81 01 01; < 02 81 01 01; < 02 81 01 01
        wait 1000; < 02 81 7F; l2 Awaiting Establishment
        wait 3000; < 02 81 7F; < 02 81 7F; < 02 81 7F
        wait 1000; < FE FF 03 0F 00 00 06 81; < FE FF 03 0F 00 00 06 81; up RELEASED 64; up TEI_REMOVED 64
        l2 TEI Unassigned)"},
    {"AMessageWaitsThroughErrorRecovery", R"(
        > 02 81 01 0A; < 02 81 7F
        down DATA 64 AA
        > 02 81 73; < 02 81 00 00 AA)"},
    {"AReestablishmentThatLosesAFrameIsReported", R"(
        > 00 81 7F; < 00 81 73
        down DATA 64 AA; < 02 81 00 00 AA; down DATA 64 BB
        > 00 81 7F; < 00 81 73; up ESTABLISHED 64
        down DATA 64 CC; < 02 81 00 00 CC
        > 02 81 87 00 00 00 00 00; < 02 81 7F
        > 02 81 73; up ESTABLISHED 64)"},
    {"FaultyFramesReestablishTheLink", R"(
        > 00 81 01 00 00; < 02 81 7F; > 02 81 73
        > 02 81 7F; < 02 81 7F; > 02 81 73
        > 02 81 00 00 AA; < 02 81 7F; > 02 81 73
        > 00 81 0D 00; < 02 81 7F; > 02 81 73
        > 00 81 53 00; < 02 81 7F; > 02 81 73
        > 02 81 0F; < 02 81 7F; > 02 81 73)"},
    {"StrayAndShortFramesAreDropped", R"(
        > 00; > 00 81; > 00 81 00; > 00 81 01; > FC FF 03 0F 12 34 01; > FC FF 03 0E 12 34 01 FF
        > 40 81 53; > 00 FF 03 08; > 02 81 1F
        l2 Multiple Frame Established)"},
    {"EitherEndReleases", R"(
        > 00 81 53; < 00 81 73; up RELEASED 64
        > 00 81 53; < 00 81 1F
        > 02 81 1F; down DATA 64 AA
        down RELEASE 64; up RELEASE_CONFIRM 64
        down ESTABLISH 64; < 02 81 7F; > 00 81 7F; < 00 81 73; > 02 81 73; up ESTABLISH_CONFIRM 64
        down RELEASE 64; < 02 81 53; > 00 81 7F; < 00 81 1F; > 00 81 53; < 00 81 73
        wait 800; < 02 81 53; > 02 81 73; up RELEASE_CONFIRM 64
        down ESTABLISH 64; < 02 81 7F; > 02 81 1F; up RELEASED 64
        wait 20000; l2 TEI Assigned)"},
    {"ARemovedLinkLeavesNothingToTheNextTerminal", R"(
        down DATA 64 AA; < 02 81 00 00 AA; down DATA 64 BB
        > 02 81 73; < FE FF 03 0F 00 00 06 81; < FE FF 03 0F 00 00 06 81; up TEI_REMOVED 64
        > 00 81 7F; < 00 81 73; up ESTABLISHED 64
        wait 5000)"},
    {"Layer3CannotMakeUpATei", R"(
        down ESTABLISH 70; down ESTABLISH 255
        down UNIT_DATA 127 08 01 04 05; < 02 FF 03 08 01 04 05)"},
    {"ATeiThatAnswersACheckTwiceIsRemoved", R"(
        > FC FF 03 0F 00 00 07 81; < FE FF 03 0F 00 00 04 81
        > FC FF 03 0F 11 11 05 81
        > FC FF 03 0F 22 22 05 81; < FE FF 03 0F 00 00 06 81; < FE FF 03 0F 00 00 06 81; up TEI_REMOVED 64
        wait 1000
        > FC FF 03 0F 00 00 07 FF; < FE FF 03 0F 00 00 04 FF)"},
};

// A type apart from UserSide, because gtest runs a fixture's TEST_P bodies with every table
// instantiated for it, and these charts need the board on the network side.
class EstablishedLink : public testing::TestWithParam<Scenario> {};
INSTANTIATE_TEST_SUITE_P(Lapd, EstablishedLink, testing::ValuesIn(kEstablishedLink), scenario_name);

TEST_P(EstablishedLink, Chart) {
    BriStack stack;
    play(stack, std::string{kTerminal64} + GetParam().chart);
}

// Each round passes one frame either way. The terminal's frame also acknowledges the board's, its
// N(R) being one higher, and so opens the one-frame window for the next round. Rounds 0 to 129
// take both counts past 127 and on to 0 and 1.
TEST(Lapd, SequenceNumbersWrapAt128) {
    BriStack stack;
    play(stack, kTerminal64);
    // 127 gives 254, the octet FE, and 128 gives 00. The lowest bit stays clear, so neither end
    // polls.
    const auto octet = [](int number) { return to_hex(Buffer{static_cast<uint8_t>(number % 128 * 2)}); };
    // A round relies on the counts that the one before it left, so the first failure ends the
    // loop.
    for (int count = 0; count < 130 && !HasFailure(); ++count) {
        play(stack, "down DATA 64 AA; < 02 81 " + octet(count) + " " + octet(count) + " AA; > 00 81 " + octet(count) +
                        " " + octet(count + 1) + " BB; < 00 81 01 " + octet(count + 1) + "; up DATA 64 BB");
    }
}

// 260 octets of information, a frame of 264, still pass; 265 is too long. On TEI 64 such a frame
// leads to a SABME, while a TEI request of that size gets no answer. TEI 65 must see no SABME, and
// its link must still carry a frame afterwards.
TEST(Lapd, AnOverlongFrameCostsOnlyItsOwnLink) {
    BriStack stack;
    play(stack, std::string{kTerminal64} + kTerminal65);
    const std::string longest = to_hex(Buffer(260, 0x55));
    play(stack, "> 00 81 00 00 " + longest + "; wait 100; < 00 81 01 02; up DATA 64 " + longest);
    for (const size_t size : {265, 520}) {
        play(stack, "> 00 81 02 00 " + to_hex(Buffer(size - 4, 0x55)) + "; wait 300; < 02 81 7F; > 02 81 73");
        play(stack, "> FC FF 03 0F 12 34 01 FF " + to_hex(Buffer(size - 8, 0x55)) + "; wait 300");
    }
    play(stack, "down DATA 65 AA; < 02 83 00 00 AA");
}

// A verify makes the board check the TEI it names. One response to the first check keeps TEI 65.
// The second check gets none, so after about a second the removal goes out twice and layer 3 is
// told. TEI 64 was not asked about and keeps its link.
TEST(NetworkSideTei, AVerifyConcernsOneTerminalAlone) {
    BriStack stack;
    play(stack, std::string{kTerminal64} + kTerminal65 + R"(
        > FC FF 03 0F 00 00 07 83; < FE FF 03 0F 00 00 04 83
        > FC FF 03 0F 11 11 05 83; wait 1000
        > FC FF 03 0F 00 00 07 83; < FE FF 03 0F 00 00 04 83
        wait 1000; < FE FF 03 0F 00 00 06 83; < FE FF 03 0F 00 00 06 83; up TEI_REMOVED 65
        l2 Multiple Frame Established)");
}

TEST(NetworkSideTei, AFullLineChecksItsTerminalsAndDeniesTheNext) {
    BriStack stack{{.lines = 2}};
    play(stack, R"(
        plug 1
        > FC FF 03 0F 00 01 01 FF; < FE FF 03 0F 00 01 02 81
        > FC FF 03 0F 00 02 01 FF; < FE FF 03 0F 00 02 02 83
        > 00 85 53; < 00 85 1F
        > FC FF 03 0F 00 04 01 FF; < FE FF 03 0F 00 04 02 87; < FE FF 03 0F 00 00 04 FF
        > FC FF 03 0F 00 05 01 FF; < FE FF 03 0F 00 05 03 FF
        > 00 8D 7F; < FE FF 03 0F 00 00 06 8D; < FE FF 03 0F 00 00 06 8D
        > 00 0B 7F
        > FC FF 03 0F 00 06 05 80 84 86
        wait 700; < FE FF 03 0F 00 00 06 83; < FE FF 03 0F 00 00 06 83; up TEI_REMOVED 65
        > 00 0B 7F; < 00 0B 73; up ESTABLISHED 5)");
}

// TEI 64 stays in use while 65 to 126 are assigned and removed in turn. The request after 126 must
// go round to the start, pass over 64 and get 65, which is 83 on the line.
TEST(NetworkSideTei, AutomaticTeisGoRoundAndPassOverThoseInUse) {
    BriStack stack;
    play(stack, "plug 1; > FC FF 03 0F 00 01 01 FF; < FE FF 03 0F 00 01 02 81");
    for (int tei = 65; tei <= 126 && !HasFailure(); ++tei) {
        const std::string ai = to_hex(Buffer{static_cast<uint8_t>(tei * 2 + 1)});
        const std::string removal = "; < FE FF 03 0F 00 00 06 " + ai;
        std::string chart = "> FC FF 03 0F 00 01 01 FF; < FE FF 03 0F 00 01 02 ";
        // The terminal's UA answers no SABME, and that costs it the TEI at once. The removal is
        // expected twice.
        chart.append(ai).append("; > 02 ").append(ai).append(" 73").append(removal).append(removal);
        play(stack, chart.append("; up TEI_REMOVED ").append(std::to_string(tei)));
    }
    play(stack, "> FC FF 03 0F 00 01 01 FF; < FE FF 03 0F 00 01 02 83");
}

// TEI 0 stays silent. The check goes out again after about a second, and after another the link
// ends; layer 3 is told, but no removal appears on the line. The long last wait shows that nothing
// is repeated afterwards.
TEST(NetworkSideTei, ACheckThatNobodyEverAnsweredIsRepeatedAndThenEndsTheLinks) {
    BriStack stack;
    play(stack, "plug 1; > 00 01 7F; < 00 01 73; up ESTABLISHED 0");
    isdn::L2_MonitorIdCommand(0, isdn::TeiMessageType::kIdentityCheckRequest, 255);
    play(stack, R"(
        wait 900; < FE FF 03 0F 00 00 04 FF
        wait 1000; < FE FF 03 0F 00 00 04 FF
        wait 200; up TEI_REMOVED 0; l2 TEI Unassigned
        wait 20000)");
}

// Eight TEIs on each of four lines make 32 links, each needing a running timer of its own. By 9000
// ms only the UAs have gone out; by 10600 ms the idle time of about 10 s has passed once, which
// gives one enquiry per link.
TEST(NetworkSideTei, EveryLinkOfAFullBoardGetsItsTimer) {
    BriStack stack;
    for (uint8_t line = 0; line < 4; ++line) {
        stack.plug(line);
        for (uint8_t address = 1; address < 16; address += 2) {
            stack.chips.receive(line, LineRecord::kDFrame, Buffer{0x00, address, 0x7F});
        }
    }
    stack.run(9000);
    for (uint8_t line = 0; line < 4; ++line) EXPECT_EQ(stack.take_sent(line).size(), 8U);
    stack.run(1600);
    for (uint8_t line = 0; line < 4; ++line) EXPECT_EQ(stack.take_sent(line).size(), 8U) << "enquiries";
}

// The board is the user side. Ri comes from the tick, and these charts send the first request at tick 7: 0x0038.
constexpr char kExchangeGives70[] = R"(
    plug 1; l1 F3
    down ESTABLISH 255; < FC FF 03 0F 00 38 01 FF; l1 F7
    > FE FF 03 0F 00 38 02 8D; < 00 8D 7F
    > 00 8D 73; up ESTABLISH_CONFIRM 70
)";

// The opening has given the board TEI 70, which is 8D on the line. Layer 3 may address the link as
// 255, while indications name the real TEI. The board's commands now begin with 00 and its
// responses with 02, the reverse of the charts above.
constexpr Scenario kUserSide[] = {
    {"ItSendsAndReceives", R"(
        down DATA 255 AA; < 00 8D 00 00 AA
        > 02 8D 00 02 BB; < 02 8D 01 02; up DATA 70 BB
        > 02 FF 03 08 01; up UNIT_DATA 127 08 01
        > 02 FF 03; > 02 FF 7F; > 02 8F 53)"},
    {"ItAnswersChecksAndKeepsItsTeiAgainstAStrayAssignment", R"(
        > FE FF 03 0F 00 00 02 8F; > FE FF 03 0F 00 38 02 8F
        > FE FF 03 0F 00 00 04 8F
        > FE FF 03 0F 00 00 04 8D; < FC FF 03 0F .. .. 05 8D
        > FE FF 03 0F 00 00 04 FF; < FC FF 03 0F .. .. 05 8D)"},
    {"ARemovalEndsTheLink", R"(
        > FE FF 03 0F 00 00 06 8F
        > FE FF 03 0F 00 00 06 FF; up RELEASED 70; l2 TEI Unassigned
        > FE FF 03 0F 00 00 06 FF; > FE FF 03 0F 00 00 04 FF; wait 20000)"},
    {"AnUnansweredSabmeCostsTheTei", R"(
        down ESTABLISH 255; < 00 8D 7F
        wait 3000; < 00 8D 7F; < 00 8D 7F; < 00 8D 7F
        wait 1000; up RELEASED 70; l2 TEI Unassigned)"},
    {"ADeactivationThatLastsEndsTheLinkButNotTheTei", R"(
        wait 7000; peb deactivate; wait 500; l1 F7
        wait 200; up RELEASED 70; l1 F3; l2 TEI Assigned
        down ESTABLISH 255; < 00 8D 7F)"},
    {"AShortDeactivationIsBridged", R"(
        peb deactivate; > 02 8D 01 01; < 02 8D 01 01; wait 2000; l1 F7; l2 Multiple Frame Established)"},
};

class UserSide : public testing::TestWithParam<Scenario> {};
INSTANTIATE_TEST_SUITE_P(Lapd, UserSide, testing::ValuesIn(kUserSide), scenario_name);

TEST_P(UserSide, Chart) {
    BriStack stack{{.user_side = true}};
    play(stack, std::string{kExchangeGives70} + GetParam().chart);
}

// The same tail of 261 octets goes to the group TEI, to TEI 71 and to the board's own 70. The
// first two must bring neither an answer nor an indication; only the third leads to a SABME.
TEST(UserSideTei, AnotherTerminalsOverlongFrameIsNoConcernOfOurs) {
    BriStack stack{{.user_side = true}};
    const std::string rest = " 00 00 " + to_hex(Buffer(261, 0)) + "; wait 100";
    const std::string broadcast = "> 02 FF 03 08 01 01 05" + rest;
    play(stack, kExchangeGives70 + broadcast + "; > 02 8F" + rest + "; > 02 8D" + rest + "; < 00 8D 7F");
}

// Ri 0039 does not match the request, and 3D offers TEI 30, outside the automatic range of 64 to
// 126. The denial then uses the request up, so the matching assignment of 70 behind it is ignored
// too. The next two requests follow at intervals of about 2 s.
TEST(UserSideTei, ThreeRequestsWithoutAUsableAnswerEndTheAttempt) {
    BriStack stack{{.user_side = true}};
    play(stack, R"(
        plug 1; down ESTABLISH 255; < FC FF 03 0F 00 38 01 FF
        > FE FF 03 0F 00 39 02 8D; > FE FF 03 0F 00 38 02 3D
        > FE FF 03 0F 00 38 03 FF; > FE FF 03 0F 00 38 02 8D
        wait 1400; wait 200; < FC FF 03 0F .. .. 01 FF
        wait 2000; < FC FF 03 0F .. .. 01 FF
        wait 2000; up RELEASED 255; l2 TEI Unassigned)");
}

// With no mode set, a SABME for TEI 0 is ignored. Once fixed, the TEI outlives what would cost an
// automatic one: a stray UA changes nothing, and a removal ends only the link, so the next
// ESTABLISH sends its SABME without an identity request.
TEST(UserSideTei, TheFixedTeiWorksFromEitherEndAndSurvivesErrors) {
    BriStack stack{{.user_side = true, .tei_mode = TeiMode::kNotSet}};
    play(stack, "plug 1; > 02 01 7F; wait 100; l2 TEI Unassigned");

    callctl::g_oL2TeiMode[0] = TeiMode::kFixed;
    isdn::request_fixed_tei(0);
    play(stack, R"(
        wait 50; > 02 01 7F; < 02 01 73; up ESTABLISHED 0
        > 00 01 73; l2 Multiple Frame Established
        > FE FF 03 0F 00 00 06 01; up RELEASED 0
        down ESTABLISH 255; < 00 01 7F; > 00 01 73; up ESTABLISH_CONFIRM 0)");
}

// What layer 2 traces while it plays the chart, its trace switched on for the chart alone.
std::string traced(BriStack& stack, const std::string& chart) {
    ConsoleCapture console;
    core::tr_l2_Flag = true;
    play(stack, chart);
    // Reached even when the chart fails: a fatal gtest assertion returns from the function it
    // stands in and by default does not throw.
    core::tr_l2_Flag = false;
    return console.take();
}

TEST(Layer2Trace, ShowsFramesDispatchesAndErrorsOnlyWhenSwitchedOn) {
    BriStack stack;
    {
        ConsoleCapture console;
        play(stack, kTerminal64);
        EXPECT_EQ(console.take(), "");
    }
    EXPECT_EQ(traced(stack, "> 00 81; > 02 81 01 0A; < 02 81 7F"),
              "L2[0]> [len = 2]  0081\r\n"
              "L2[0]> [len = 4]  0281010a\r\n"
              "chn=0 [6,1-5]\r\n"
              "L2[0]< [len = 3]  02817f\r\n"
              "chn=0 TEI:64-Other: J-N(R) error]\r\n");
}

// A frame and a check response each bring a TEI that the board did not know, and each says so in its own words.
TEST(Layer2Trace, NamesTheWayAnUnknownTeiWasTakenUp) {
    BriStack stack;
    EXPECT_EQ(traced(stack, "plug 1; > 00 0B 7F; < 00 0B 73; up ESTABLISHED 5"),
              "chn=0, PH-AI[PEB]\r\n"
              "L2[0]> [len = 3]  000b7f\r\n"
              "chn=0, ID ASSIGNED:5\r\n"
              "chn=0 [3,4-14]\r\n"
              "L2[0]< [len = 3]  000b73\r\n");
    EXPECT_EQ(traced(stack, "> FC FF 03 0F 00 00 05 0D"),
              "L2[0]> [len = 8]  fcff030f0000050d\r\n"
              "chn=0, RCV ID ASSIGNED:6\r\n");
}

}  // namespace
}  // namespace gw::test
