/*
 * Plays calls on the network side of a line, where terminals dial out and the KORB offers calls to
 * them. The strings at the top are opening charts that bring circuit 0 into a certain state, and
 * the tests glue further chart text to them. Each piece must therefore bring its own line breaks.
 * Ending a chart in idle lets the next play() of the same test start on a free circuit. Channel
 * blocks, the trace switch and the current line outlast a play(), so a test that changes them has
 * to set them back before it goes on.
 */
#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/hooks.h"
#include "app/callctl/nms/line_control.h"
#include "app/core/text.h"
#include "app/core/trace_switches.h"
#include "app/isdn/l1l2/hooks.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l3/layer3.h"
#include "tests/app/isdn/l3/chart.h"
#include "tests/support/bytes.h"

namespace gw::test {
namespace {

class NetworkSide : public Layer3Chart {
protected:
    NetworkSide() : Layer3Chart(Side::kNetwork) {}
};

// Beginnings, all on circuit 0.

const std::string kDialled = R"(
    64 > 01 SETUP speech any 70 04 81 32 30 31
    K0 < SETUP speech any 70 04 81 32 30 31
)";
// The terminal chose the reference 01, so what goes back to it carries the flag 80 as well: 81.
// The first answer also names the channel, b1, since the SETUP had left the choice open with
// "any".
const std::string kOverlapSending = kDialled + R"(
    K0 > SETUP-ACK b1
    64 < 81 SETUP-ACK b1
)";
const std::string kDelivered = kDialled + R"(
    K0 > PROCEEDING b1
    64 < 81 PROCEEDING b1
    K0 > ALERTING 1E 02 81 88
    64 < 81 ALERTING 1E 02 81 88
)";
const std::string kActive = kDelivered + R"(
    K0 > CONNECT
    64 < 81 CONNECT
    64 > 01 CONNECT-ACK
    K0 < CONNECT-ACK
    state 0 10
)";
// The offer goes to the broadcast TEI 127 as unit data, under a reference of the board's own: 5 *
// circuit + 4, so 04 here. Terminals answer with the flag set, 84.
const std::string kOffered = R"(
    K0  > SETUP speech b1 A1
    127 < CHECK
    127 < UI 04 SETUP speech b1 A1
)";
const std::string kRinging = kOffered + R"(
    64 > 84 ALERTING
    K0 < ALERTING
)";

// Must follow a chart that leaves the call of reference 01 active. The RELEASE to the terminal
// waits for the KORB's command, and idle at the end proves that no timer of the call has stayed
// behind.
const std::string kTerminalHangsUp = R"(
    64 > 01 DISCONNECT #16
    K0 < DISCONNECT #16
    K0 > RELEASE
    64 < 81 RELEASE
    64 > 01 COMPLETE
    K0 < COMPLETE
    idle
)";

TEST_F(NetworkSide, ATerminalsCallIsClearedByEitherEnd) {
    // G_led_status is global, so it gets a known value before the call. The bit tested below reads
    // 0 while the channel is in use and 2 once the call is gone.
    isdn::COM_TurnOffAllLED();
    play(kActive);
    EXPECT_TRUE(isdn::ISDB_BchannelIsInused(0));
    EXPECT_EQ(isdn::G_led_status & 2, 0);
    EXPECT_TRUE(take_teardowns().empty());

    play(kTerminalHangsUp);
    EXPECT_FALSE(isdn::ISDB_BchannelIsInused(0));
    EXPECT_EQ(isdn::G_led_status & 2, 2);
    // The list was empty while the call was up, so this one entry comes from the clearing, and a
    // channel is torn down once and not at each message.
    EXPECT_EQ(take_teardowns(), std::vector{0});

    play(kActive + R"(
        K0 > DISCONNECT #16
        64 < 81 DISCONNECT #16
        K0 > RELEASE                // has no cell in N12
        64 > 01 RELEASE
        K0 < RELEASE
        K0 > COMPLETE
        64 < 81 COMPLETE
        idle
    )");
    // After the collision layer 3 sends RELEASE by itself, without waiting for the KORB, which
    // hears no more until the terminal's own RELEASE.
    play(kActive + R"(
        K0 > DISCONNECT #16
        64 < 81 DISCONNECT #16
        64 > 01 DISCONNECT #16      // the two have crossed
        64 < 81 RELEASE #16
        64 > 01 RELEASE
        K0 < RELEASE
        idle
    )");
}

TEST_F(NetworkSide, ATerminalMayClearWithReleaseInAnyState) {
    // Each round ends idle, so the next beginning finds circuit 0 free. The COMPLETE still has to
    // come from the KORB.
    for (const std::string& beginning : {kDialled, kOverlapSending, kDelivered, kActive}) {
        play(beginning + R"(
            64 > 01 RELEASE #16
            K0 < RELEASE #16
            K0 > COMPLETE
            64 < 81 COMPLETE
            idle
        )");
    }
}

// A SETUP and a RELEASE that the KORB ignores are both given up after 1000 ticks, with Cause 102
// to the terminal and a COMPLETE to the KORB. An active call has no such limit, hence the 3000
// ticks in the second chart, and an ignored DISCONNECT still lets the terminal go on with RELEASE.
TEST_F(NetworkSide, WhatTheKorbLeavesUnansweredDoesNotKeepTheChannel) {
    const std::string given_up = R"(
        wait 1000
        64 < 81 COMPLETE #102
        K0 < COMPLETE
        idle
    )";
    play(kDialled + given_up);
    play(kActive + R"(
        wait 3000
        64 > 01 DISCONNECT #16
        K0 < DISCONNECT #16
        wait 2000
        64 > 01 RELEASE
        K0 < RELEASE
    )" + given_up);
}

TEST_F(NetworkSide, EachDigitRestartsT302AndASilentTerminalIsClearedByTimers) {
    // The digit comes 900 ticks after SETUP-ACK and the DISCONNECT 1000 after the digit; without
    // the restart it would have come after 100. The silent terminal then costs 2000 ticks up to
    // the first RELEASE, 266 to the second and 266 more until the circuit is given up.
    play(kOverlapSending + R"(
        wait 900
        64 > 01 INFO 70 02 81 35
        K0 < INFO 70 02 81 35
        wait 1000
        64 < 81 DISCONNECT #102
        wait 2000
        64 < 81 RELEASE #16
        wait 266
        64 < 81 RELEASE #16
        wait 266
        K0 < COMPLETE
        idle
    )");
    // T305 takes 2000 ticks, as in the chart above, which leaves 200 for T306. Nothing is sent
    // when T306 runs out.
    play(kDelivered + R"(
        K0 > DISCONNECT #17
        64 < 81 DISCONNECT #17
        wait 2200                   // T306, then T305
        64 < 81 RELEASE #16
    )");
}

TEST_F(NetworkSide, TheFirstTerminalToConnectGetsTheCallAndTheOthersAreReleased) {
    // Terminal 64 is released only when the KORB has acknowledged the CONNECT of 65, whereas 66,
    // which first speaks up after that CONNECT, is turned away at once. The piece fits any
    // beginning in which 64 has answered the offer.
    const std::string second_connects = R"(
        65 > 84 CONNECT 7E 02 04 41
        K0 < CONNECT 7E 02 04 41
        66 > 84 ALERTING            // too late
        66 < 04 RELEASE #16
        K0 > CONNECT-ACK
        65 < 04 CONNECT-ACK
        64 < 04 RELEASE #16
        64 > 84 COMPLETE
        66 > 84 COMPLETE
        state 0 10
        64 > 84 DISCONNECT #16      // no longer its call
        64 < 04 COMPLETE #81
        65 > 84 COMPLETE #16
        K0 < COMPLETE #16
        idle
    )";
    play(kRinging + second_connects);
    play(kOffered + "64 > 84 PROCEEDING \n K0 < PROCEEDING" + second_connects);
    play(kOffered + "64 > 84 SETUP-ACK \n K0 < SETUP-ACK" + second_connects);
    // The KORB hears of the first ALERTING alone, so no K0 line follows the one from 65.
    play(kRinging + "65 > 84 ALERTING" + second_connects);
}

TEST_F(NetworkSide, OverlapReceivingReachesTheTerminalsThatAskedForDigits) {
    // A second SETUP-ACK is not passed up, but its sender gets the digits too. INFO restarts T304:
    // it comes 500 ticks after SETUP-ACK and terminal 65 is dropped 1000 ticks after INFO. The
    // call stays in state 7, for 64 is still ringing.
    play(kOffered + R"(
        64 > 84 SETUP-ACK
        K0 < SETUP-ACK
        65 > 84 SETUP-ACK
        wait 500
        K0 > INFO 70 02 81 37
        64 < 04 INFO 70 02 81 37
        65 < 04 INFO 70 02 81 37
        64 > 84 PROCEEDING
        K0 < PROCEEDING
        64 > 84 PROGRESS 1E 02 81 82
        K0 < PROGRESS 1E 02 81 82
        64 > 84 ALERTING
        K0 < ALERTING
        wait 1000                   // the other terminal's T304
        65 < 04 RELEASE #16
        65 > 84 COMPLETE
        state 0 7
    )");
}

TEST_F(NetworkSide, AnUnansweredSetupIsSentTwiceUnlessATerminalRefusesIt) {
    core::tr_l3_Flag = true;
    play(R"(
        line 2
        K5  > SETUP speech b2
        127 < CHECK
        127 < UI 1D SETUP speech b2
        wait 266
        127 < UI 1D SETUP speech b2
        wait 266
        K5  < COMPLETE
        K5  > SETUP speech b2       // not before T312 has run out
        K5  < COMPLETE
        64  > 9D CONNECT
        64  < 1D RELEASE #16
        64  > 9D COMPLETE
        wait 133
        state 5 22
        wait 1
        idle
        line 0
    )");
    EXPECT_TRUE(
        contains(console_.take(), "L3< [id=5 ,len = 12]  08011d0504038090a318018a\r\n[05]NT-T303(2nd) out\r\n"));

    core::tr_l3_Flag = false;
    // The refusal by 64 cancels the repetition, so at 266 ticks the KORB gets COMPLETE where a
    // second SETUP would have gone out. The circuit is free at 266 + 134 = 400.
    play(kOffered + R"(
        64 > 84 COMPLETE #17
        65 > 84 COMPLETE            // without a Cause
        wait 266
        K0 < COMPLETE
        wait 134
        idle
    )");
    // With the trace off this is the one Cause that came in: its length 02, then 80 and 91, which
    // is 17 with the top bit set. The COMPLETE without a Cause prints nothing.
    EXPECT_EQ(console_.take(), "028091");
}

TEST_F(NetworkSide, TheKorbIsToldWhenTheLastTerminalLeavesAnOfferedCall) {
    play(kRinging + R"(
        65 > 84 ALERTING
        64 > 84 RELEASE #21
        64 < 04 COMPLETE
        state 0 7
        65 > 84 COMPLETE #21
        K0 < RELEASE #44
        idle
    )");
    // Tried on both sides of the 400 ticks that an offer stays open. A refusal by DISCONNECT
    // within that time reaches the KORB when the time is up, a later one as soon as the terminal
    // has completed its release.
    const std::string rejects = R"(
        64 > 84 DISCONNECT #21
        64 < 04 RELEASE #16
        64 > 84 COMPLETE
    )";
    play(kRinging + rejects + "wait 400 \n K0 < RELEASE #44 \n idle");
    play(kRinging + "wait 400" + rejects + "K0 < RELEASE #44 \n idle");
    play(kOffered + "64 > 84 SETUP-ACK \n K0 < SETUP-ACK \n wait 400" + rejects + "K0 < RELEASE #44 \n idle");
    play(kRinging + "64 > ESTABLISHED \n 64 > RELEASED \n K0 < RELEASE #44 \n idle");
    // Whether a second terminal never answered or left by REMOVED or RELEASED, the KORB is told
    // nothing as long as 64 has the call. Only when 64 has let T310 and two RELEASEs pass does the
    // offer end with Cause 44.
    for (const char* const other_leaves :
         {"", "65 > 84 PROCEEDING \n 65 > REMOVED", "65 > 84 SETUP-ACK \n 65 > RELEASED"}) {
        play(kOffered + R"(
            64 > 84 PROCEEDING
            K0 < PROCEEDING
        )" + other_leaves +
             R"(
            wait 2666                   // the T310 of the one that is left
            64 < 04 RELEASE #16
            wait 266
            64 < 04 RELEASE #16
            wait 266
            K0 < RELEASE #44
            idle
        )");
    }
}

TEST_F(NetworkSide, OnlyTheConnectedTerminalEndsACallThatAwaitsTheKorb) {
    // The call is in state 8 here: 65 has connected, but the KORB has not yet acknowledged it. A
    // terminal that leaves now changes nothing unless it is 65.
    const std::string connected = kRinging + R"(
        65 > 84 CONNECT
        K0 < CONNECT
    )";
    play(connected + R"(
        64 > 84 COMPLETE #21
        state 0 8
        65 > 84 RELEASE #16
        65 < 04 COMPLETE
        K0 < COMPLETE
        idle
    )");
    // The KORB's RELEASE is answered with COMPLETE at once, although both terminals still owe
    // theirs; the circuit becomes idle only after those.
    play(connected + R"(
        65 > 84 DISCONNECT #16
        65 < 04 RELEASE #16
        64 < 04 RELEASE #16
        K0 < DISCONNECT #16
        K0 > RELEASE
        K0 < COMPLETE
        64 > 84 COMPLETE
        65 > 84 COMPLETE
        idle
    )");
}

TEST_F(NetworkSide, NoTerminalKeepsRingingWhenAnOfferEnds) {
    // Within the 400 ticks the circuit stays in state 22 until they are over, even when the
    // terminal is already gone. After them it is idle as soon as the terminal has completed.
    const std::string released = "\n 64 < 04 RELEASE #16 \n 64 > 84 COMPLETE \n";
    play(kRinging + "K0 > DISCONNECT #16 \n K0 < RELEASE #44" + released + "state 0 22 \n wait 400 \n idle");
    play(kRinging + "wait 400 \n K0 > RELEASE #16 \n K0 < COMPLETE" + released + "idle");
    play(kOffered + "64 > 84 SETUP-ACK \n K0 < SETUP-ACK \n wait 400 \n K0 > DISCONNECT #16 \n K0 < COMPLETE" +
         released + "idle");
    play(kRinging + "K0 > FORCED-RELEASE \n 255 < 04 COMPLETE #16" + released + "idle");
    play(kRinging + "65 > 84 ALERTING \n 65 > REMOVED \n K0 < ERROR 0" + released + "idle");
}

TEST_F(NetworkSide, AConnectCloseBehindAlertingIsNotLostWhileRequestsWait) {
    // The ">>" lines pile up the KORB's RELEASE and the ALERTING on circuit 1, so that one pass
    // has to release three terminals and also carry ALERTING and CONNECT up. Both must arrive, in
    // that order.
    play(kRinging + R"(
        65  > 84 ALERTING
        66  > 84 ALERTING
        K1  > SETUP speech b2
        127 < CHECK
        127 < UI 09 SETUP speech b2
        K0  >> RELEASE #16
        K0  < COMPLETE
        64  >> 89 ALERTING
        64  > 89 CONNECT
        K1  < ALERTING
        K1  < CONNECT
        64  < 04 RELEASE #16
        65  < 04 RELEASE #16
        66  < 04 RELEASE #16
    )");
}

TEST_F(NetworkSide, ATerminalsOwnCallIsNotTakenForTheBoardsWithTheSameValue) {
    // Value 4 is in use twice on the link to 64. The flag tells the calls apart: 04 from the
    // terminal is its own call, 84 is its answer to the board's, and in the other direction it is
    // the reverse.
    play(kRinging + R"(
        64 > 04 SETUP speech any
        K1 < SETUP speech any
        K0 > RELEASE #16
        K0 < COMPLETE
        64 < 04 RELEASE #16
        64 > 84 COMPLETE
        K1 > COMPLETE #17
        64 < 84 COMPLETE #17
    )");
}

TEST_F(NetworkSide, AnActiveCallOutlivesItsLinkForT309) {
    const std::string lost = "64 > RELEASED \n 64 < ESTABLISH \n";
    // T309 takes 6000 ticks, so 6001 quiet ones show that it was stopped, by CONFIRMED as well as
    // by ESTABLISHED.
    play(kActive + lost + "64 > CONFIRMED \n wait 6001" + kTerminalHangsUp);
    play(kActive + lost + "64 > ESTABLISHED \n wait 6001" + kTerminalHangsUp);
    // A second loss does not restart T309: 1000 + 5000 ticks after the first one the call ends.
    // The RELEASED from 65 is not about this call and starts nothing.
    play(kActive + "65 > RELEASED \n" + lost + "wait 1000 \n" + lost + "wait 5000 \n K0 < COMPLETE \n idle");
    play(kActive + lost + "64 > REMOVED \n K0 < ERROR 0 \n idle");
    // A call that is not yet active gets no such respite and fails at once.
    play(kDelivered + "64 > RELEASED \n K0 < ERROR 0 \n idle");

    // The last call's terminal is nothing to an idle channel or to the next call.
    play("64 > REMOVED" + kOffered + "64 > REMOVED \n K0 > RELEASE \n K0 < COMPLETE \n wait 400 \n idle");

    play(kOverlapSending + "64 > ESTABLISHED \n 64 < 81 DISCONNECT #41 \n state 0 12");
}

TEST_F(NetworkSide, SetupsThatGetNoChannel) {
    callctl::g_oBlkChannel[1] = callctl::BlockState::kBlocked;
    play(R"(
        64 > 05 SETUP speech b2
        64 < 85 COMPLETE #34
        64 > 05 SETUP speech 18 01 80
        64 < 85 COMPLETE #34
        64 > 85 SETUP speech
        64 < 00 STATUS 14 01 00 #81
        64 > 05 SETUP any                   // no Bearer capability
        64 > 05 SETUP 04 00 any             // an empty one
        64 > 05 SETUP any 04 03 80 90       // a cut one
        64 > 05 SETUP 03 01 00 speech
        64 > UI 05 SETUP speech
        idle
    )");
    callctl::g_oBlkChannel[1] = callctl::BlockState::kFree;
    // Once 65 has got the second channel, 66 is refused with Cause 44 even though it takes any
    // channel. A busy b1 that was asked for by name gives 34 instead.
    play(kDialled + R"(
        64 > 01 SETUP speech any            // a repetition
        65 > 02 SETUP speech b1
        65 < 82 COMPLETE #34
        65 > 01 SETUP speech b1             // the same value on another link is another call
        65 < 81 COMPLETE #34
        65 > 01 SETUP speech
        K1 < SETUP speech
        66 > 03 SETUP speech any
        66 < 83 COMPLETE #44
    )");
}

TEST_F(NetworkSide, MessagesOutOfPlace) {
    // The last octet of a STATUS is the call state, 0A for state 10. Several lines expect no
    // answer at all, such as the RAW ones with a bad header, and the hanging up at the end proves
    // that the call has outlived them. Causes are in hex where the octet before the value is 81,
    // since "#" writes 80.
    play(kActive + R"(
        64 > 01 SUSPEND
        64 < 81 SUSPEND-REJECT 08 02 81 CF
        64 > 01 HOLD
        64 < 81 STATUS #98 14 01 0A
        64 > 01 ENQUIRY
        64 < 81 STATUS #98 14 01 0A
        64 > 01 NOTIFY
        64 > RAW 08 02 01 FACILITY 1C 01 91
        K0 < FACILITY 1C 01 91
        64 > 00 RESTART 79 01 87
        64 > RAW 08 10 01 DISCONNECT
        64 > RAW 08 00 01 DISCONNECT
        64 > RAW 09 01 01 DISCONNECT
        64 > RAW 08 01 01
        64 > 02 STATUS #30 14 01 0A
        64 < 82 COMPLETE #101
        64 > 02 STATUS #30 14 01 00
        64 > 02 STATUS #30 14 01
        64 > 02 COMPLETE
        64 > 81 CONNECT
        64 < 01 COMPLETE #81
    )" + kTerminalHangsUp);
    play(kRinging + "65 > 84 PROGRESS \n 65 < 04 STATUS 08 02 81 DF 14 01 07 \n 65 > 84 RELEASE \n 65 < 04 COMPLETE");
}

// 7E FE with its 254 octets fills 256, so no room is left for a Bearer capability and the SETUP
// comes to nothing. In the second chart 2 + 249 octets and the 5 of "speech" make up the same 256,
// and the message goes through whole.
TEST_F(NetworkSide, AnElementOfAnyLengthIsWalkedOver) {
    const std::string longest = "7E FE " + std::string(2 * 254, '4');
    play("64 > 01 SETUP " + longest + "\n idle");

    const std::string fitting = "7E F9 " + std::string(2 * 249, '4');
    play("64 > 01 SETUP " + fitting + " speech \n K0 < SETUP " + fitting + " speech");
}

TEST_F(NetworkSide, CommandsThatAreNoMessageChangeNothing) {
    play(kActive);
    // One octet more than a command may have; without it, at 252, the same command passes below.
    Buffer facility(253, 0xA1);
    facility[0] = 0x62;
    callctl::ISDB_Q931CmdProcess(0, 0xB5, facility);
    callctl::ISDB_Q931CmdProcess(0, 0xAE, {});
    callctl::ISDB_Q931CmdProcess(0, 0xBA, hex("45"));
    callctl::ISDB_Q931CmdProcess(0, 0x9F, hex("45"));
    callctl::ISDB_Q931CmdProcess(8, 0xA5, hex("05"));
    callctl::ISDB_Q931CmdProcess(0, 0xAE, hex("00"));
    play("state 0 10");
    // Of the six commands one draws a complaint. The others, among them the one for circuit 8 when
    // circuits run from 0 to 7, are dropped without a word.
    EXPECT_EQ(console_.take(), "\aInvalid Message Type on L3_ServCcMessage(0)\r\n");

    facility.pop_back();
    // The word FACILITY already stands for the first octet, 62, so the chart gets the contents
    // from the second octet on.
    play("K0 > FACILITY " + to_hex(Bytes{facility}.subspan(1)) + "\n 64 < 81 " + to_hex(facility));
}

TEST_F(NetworkSide, EightCallsWithEveryTerminalProceedingHaveTimersEnough) {
    for (int circuit = 0; circuit < 8; ++circuit) {
        const int reference = 5 * circuit + 4;
        std::string chart =
            core::format("line %d \n K%d > SETUP speech \n 127 < CHECK \n 127 < UI %02X SETUP speech \n", circuit / 2,
                         circuit, reference);
        // Fills the terminal records of a call, each with a timer of its own. Only the first
        // PROCEEDING goes up to the KORB.
        for (int terminal = 0; terminal < core::MAX_NUM_OF_TE_PER_LINE; ++terminal) {
            chart += core::format("%d > %02X PROCEEDING \n", 64 + terminal, 0x80 | reference);
            if (terminal == 0) chart += core::format("K%d < PROCEEDING \n", circuit);
        }
        play(chart + core::format("100 > %02X PROCEEDING", 0x80 | reference));  // finds no record
    }
    // An empty console shows that nothing was reported while the timers of eight full calls were
    // running together.
    EXPECT_EQ(console_.take(), "");
}

TEST_F(NetworkSide, DisplaysAndLineAttributes) {
    core::set_board_size(2);
    play(kDelivered);
    std::string page;
    isdn::LAYER3_GetState(page);
    EXPECT_EQ(page, "Channel 1 : N4<BR>Channel 2 : N0<BR>Channel 3 : N0<BR>Channel 4 : N0<BR>");

    callctl::ISDB_SetLineAttributes(2, callctl::IeList{hex("81 10 02 3D 00 3D 01 01")});
    EXPECT_EQ(callctl::g_oL2TeiMode[1], callctl::TeiMode::kAutomatic);
    callctl::ISDB_SetLineAttributes(3, callctl::IeList{hex("3D 01 07 3D 05 01")});
    EXPECT_EQ(callctl::g_oL2TeiMode[1], callctl::TeiMode::kFixed);
    EXPECT_EQ(console_.take(), "****** AutoTeiMode Circuit base 2\r\n****** FixedTeiMode Circuit base 3\r\n");
}

}  // namespace
}  // namespace gw::test
