/*
 * Plays calls on the user side, where layer 3 is the terminal and TEI 70 is its link to the
 * network. The fixture brings the link up first, and the strings at the top then lead circuit 0
 * into a certain state. Outgoing calls use the board's reference 04, so the network's messages
 * carry 84; incoming ones use 21 and are answered with A1. A chart that loses the link has to
 * bring it up again before calls are played in the same test. Errors reach the KORB as ERROR with
 * a number.
 */
#include "app/callctl/hooks.h"
#include "app/callctl/nms/line_control.h"
#include "app/core/board.h"
#include "app/core/trace_switches.h"
#include "app/isdn/l3/layer3.h"
#include "tests/app/isdn/l3/chart.h"
#include "tests/support/bytes.h"

namespace gw::test {
namespace {

class UserSide : public Layer3Chart {
protected:
    UserSide() : Layer3Chart(Side::kUser) { play("70 > ESTABLISHED"); }
};

// Beginnings, all on circuit 0.

const std::string kCalling = R"(
    K0 > SETUP speech b1 70 02 81 39
    70 < 04 SETUP speech b1 70 02 81 39
)";
const std::string kOverlapSending = kCalling + R"(
    70 > 84 SETUP-ACK b1
    K0 < SETUP-ACK b1
)";
const std::string kProceeding = kCalling + R"(
    70 > 84 PROCEEDING b1
    K0 < PROCEEDING b1
)";
// The early CONNECT-ACK must vanish: the network gets one only after its CONNECT has come in.
const std::string kActive = kProceeding + R"(
    K0 > CONNECT-ACK            // not yet due
    70 > 84 CONNECT 29 03 1A 0C 1A
    K0 < CONNECT 29 03 1A 0C 1A
    K0 > CONNECT-ACK
    70 < 04 CONNECT-ACK
    state 0 10
)";
// The SETUP is broadcast to TEI 127 as unit data, but the answers go out on the line's own link,
// 70.
const std::string kOffered = R"(
    127 > UI 21 SETUP speech b1
    K0  < SETUP speech b1
)";
const std::string kOverlapReceiving = kOffered + R"(
    K0 > SETUP-ACK b1
    70 < A1 SETUP-ACK b1
)";

// For calls that the board has placed, since it uses 04 and 84. As on the network side, the
// RELEASE waits for the KORB.
const std::string kNetworkHangsUp = R"(
    70 > 84 DISCONNECT #16
    K0 < DISCONNECT #16
    K0 > RELEASE
    70 < 04 RELEASE
    70 > 84 COMPLETE
    K0 < COMPLETE
    idle
)";

TEST_F(UserSide, CallsInBothDirectionsAreClearedByEitherEnd) {
    play(kActive + kNetworkHangsUp);
    EXPECT_EQ(take_teardowns(), std::vector{0});
    // T305 takes 2000 ticks. RELEASE comes after 1500, and the 600 that follow reach past the
    // point where T305 would have sent a RELEASE of its own.
    play(kOffered + R"(
        K0 > ALERTING b1
        70 < A1 ALERTING b1
        K0 > CONNECT
        70 < A1 CONNECT
        70 > 21 CONNECT-ACK
        K0 < CONNECT-ACK
        wait 300
        K0 > RELEASE                // has no cell in U10
        K0 > DISCONNECT #16
        70 < A1 DISCONNECT #16
        wait 1500
        70 > 21 RELEASE
        K0 < RELEASE
        wait 600                    // T305 has been stopped
        K0 > COMPLETE
        70 < A1 COMPLETE
        idle
    )");
    // Crossed DISCONNECTs are answered with RELEASE without the KORB. A RELEASE that then crosses
    // ours ends the call, and no COMPLETE is sent or awaited.
    play(kActive + R"(
        K0 > DISCONNECT #16
        70 < 04 DISCONNECT #16
        70 > 84 DISCONNECT #16      // both kinds of collision
        70 < 04 RELEASE
        70 > 84 RELEASE #16
        K0 < COMPLETE
        idle
    )");
}

TEST_F(UserSide, OverlapDiallingInBothDirections) {
    // After the last digit the network may take its time: 3000 ticks pass and layer 3 does
    // nothing.
    play(kOverlapSending + R"(
        K0 > INFO 70 02 81 31
        70 < 04 INFO 70 02 81 31
        wait 3000
        70 > 84 ALERTING
        K0 < ALERTING
    )" + kNetworkHangsUp);
    // The SETUP had asked for b1. An answer that names another channel, leaves it open or names
    // none fails the call, and nothing is sent to the network.
    for (const char* other_channel : {"b2", "any", ""}) {
        play(kCalling + "70 > 84 SETUP-ACK " + other_channel + "\n K0 < ERROR 12 \n idle");
    }
    // The digit restarts the count, as 900 + 1000 ticks pass before the DISCONNECT. The steps of
    // clearing after it, 2000, 266 and 266, are those of the network side.
    play(kOverlapReceiving + R"(
        wait 900
        70 > 21 INFO 70 02 81 31
        K0 < INFO 70 02 81 31
        wait 1000
        70 < A1 DISCONNECT #102
        wait 2000
        70 < A1 RELEASE #16
        wait 266
        70 < A1 RELEASE #16
        wait 266
        K0 < COMPLETE
        idle
    )");
}

TEST_F(UserSide, ASilentNetworkFailsTheCall) {
    // The SETUP is repeated once, after 266 ticks. After 532 the KORB gets its error.
    play(kCalling + R"(
        wait 266
        70 < 04 SETUP speech b1 70 02 81 39
        wait 266
        70 < 04 COMPLETE
        K0 < ERROR 12
        idle
    )");
    // The KORB hears of the failure when the DISCONNECT goes out, and gets the COMPLETE separately
    // once the network has answered.
    play(kProceeding + "wait 2666 \n 70 < 04 DISCONNECT #28 \n K0 < ERROR 12 \n 70 > 84 COMPLETE \n K0 < COMPLETE");
    play(kOffered + "K0 > CONNECT \n 70 < A1 CONNECT \n wait 266 \n 70 < A1 DISCONNECT #102 \n K0 < ERROR 12");
}

TEST_F(UserSide, WhatTheKorbLeavesUnansweredDoesNotKeepTheChannel) {
    play(kOffered + "wait 1000 \n 70 < A1 COMPLETE #102 \n K0 < COMPLETE \n idle");
    play(kActive + R"(
        70 > 84 RELEASE #16
        K0 < RELEASE #16
        wait 1000
        70 < 04 COMPLETE #102
        K0 < COMPLETE
        idle
    )");
}

TEST_F(UserSide, HundredsOfCallsInARowLeaveNoTimerToCutTheNext) {
    // Each call lasts 20 ticks, so a round takes 60. A T310 of 2666 ticks that had been left
    // running would strike some 44 rounds later, in the middle of another call. The three kinds of
    // call end by DISCONNECT, by COMPLETE, and after a lost link that came back.
    for (int call = 0; call < 100; ++call) {
        play(kProceeding + "wait 20" + kNetworkHangsUp);
        play(kProceeding + "wait 20 \n 70 > 84 COMPLETE #17 \n K0 < COMPLETE #17 \n idle");
        play(kActive + "70 > RELEASED \n 255 < ESTABLISH \n 70 > CONFIRMED \n wait 20" + kNetworkHangsUp);
    }
    // 2700 ticks are more than T310, so CONNECT must have stopped it.
    play(kProceeding + "70 > 84 CONNECT \n K0 < CONNECT \n wait 2700");
}

TEST_F(UserSide, TheTwoNewestMessagesWaitForTheLink) {
    // Two messages are kept for each circuit. Circuit 1 was given three, so its oldest, the SETUP
    // for b2, is missing from what goes out, while circuit 0 keeps both of its own. Requests for a
    // link go to 255 because no TEI is known; the link then comes up as 71, and the messages leave
    // by circuit.
    play(R"(
        70  > RELEASED
        K0  > FACILITY 1C 01 91
        255 < ESTABLISH
        K0  > SETUP speech b1
        255 < ESTABLISH
        K1  > SETUP speech b2
        255 < ESTABLISH
        K1  > FACILITY 1C 01 92
        255 < ESTABLISH
        K1  > DISCONNECT #16
        255 < ESTABLISH
        71  > CONFIRMED
        71  < 00 FACILITY 1C 01 91
        71  < 04 SETUP speech b1
        71  < 09 FACILITY 1C 01 92
        71  < 09 DISCONNECT #16
        wait 266
        71  < 04 SETUP speech b1
        71  > RELEASED
        K0  < ERROR 2
        K1  < ERROR 2
        K0  > SETUP speech b1
        255 < ESTABLISH
        255 > RELEASED              // no link is to be had
        K0  < ERROR 2
        71  > CONFIRMED
        idle
    )");
}

TEST_F(UserSide, AnActiveCallOutlivesItsLinkForT309) {
    const std::string lost = "70 > RELEASED \n 255 < ESTABLISH \n";
    play(kActive + lost + "70 > CONFIRMED \n wait 6001" + kNetworkHangsUp);
    play(kActive + lost + "70 > ESTABLISHED \n wait 6001" + kNetworkHangsUp);
    // The second loss leaves T309 running, so the call ends 1000 + 5000 ticks after the first. The
    // link is still down at that point, and the last line restores it for the next play().
    play(kActive + lost + "wait 1000 \n" + lost + "wait 5000 \n K0 < ERROR 4 \n idle \n 70 > ESTABLISHED");
    play(kOverlapReceiving + "70 > RELEASED \n K0 < ERROR 12 \n idle \n 70 > ESTABLISHED");
    // A link that is set up anew in the middle of dialling costs the call, unlike one that comes
    // back to an active call.
    play(kOverlapSending + "70 > ESTABLISHED \n 70 < 04 DISCONNECT #41 \n K0 < ERROR 3 \n state 0 11");
}

TEST_F(UserSide, RestartClearsTheChannelsThatItNames) {
    // Circuit 0 has an outgoing call in state 3 and circuit 1 an incoming one, so a RESTART that
    // goes too far or not far enough shows up.
    const std::string two_calls = kProceeding + "127 > UI 22 SETUP speech any \n K1 < SETUP speech any \n";
    const std::string both_lost = "\n K0 < ERROR 0 \n K1 < ERROR 0 \n idle";

    // The classes 86 and 87 clear both calls without naming a channel; 80 clears what the channel
    // elements name, and "any" stands for both.
    play(two_calls + "70 > 00 RESTART 79 01 86 \n 70 < 80 RESTART-ACK 79 01 86" + both_lost);
    play(two_calls + "127 > UI 00 RESTART 79 01 87 \n 70 < 80 RESTART-ACK 79 01 87" + both_lost);
    play(two_calls + "70 > 00 RESTART any 79 01 80 \n 70 < 80 RESTART-ACK any 79 01 80" + both_lost);
    // One acknowledgement goes out for each channel element, before the KORB hears of the lost
    // calls.
    play(two_calls + R"(
        70 > 00 RESTART b1 any 79 01 80
        70 < 80 RESTART-ACK b1 79 01 80
        70 < 80 RESTART-ACK any 79 01 80
    )" + both_lost);
    // The first four are dropped: no class, class 80 without a channel, a channel element that
    // names neither, and an unknown class. In the fifth only b2 counts. Circuit 0 must still be in
    // state 3 afterwards.
    play(two_calls + R"(
        70 > 00 RESTART b1
        70 > 00 RESTART 79 01 80
        70 > 00 RESTART 18 01 88 79 01 80
        70 > 00 RESTART 79 01 85
        70 > 00 RESTART b2 18 01 88 79 01 80
        70 < 80 RESTART-ACK b2 79 01 80
        K1 < ERROR 0
        state 0 3
        70 > 00 STATUS
        70 > 00 ENQUIRY
        70 < 80 STATUS #81 14 01 00
    )");
    // None of these calls had become active.
    EXPECT_TRUE(take_teardowns().empty());
    play("70 > 84 RESTART \n K0 < RESTART \n idle");
}

TEST_F(UserSide, SetupsThatGetNoChannelAreRefusedOnTheLinesOwnLink) {
    callctl::g_oBlkChannel[1] = callctl::BlockState::kBlocked;
    play(R"(
        127 > UI 05 SETUP speech b2
        70  < 85 COMPLETE #34
        127 > UI 05 SETUP speech 18 01 80
        70  < 85 COMPLETE #34
        127 > UI 05 SETUP speech
        70  < 85 COMPLETE #96
        127 > UI 05 SETUP b1
        70  < 85 COMPLETE #96
        127 > UI 85 SETUP speech b1
        idle
    )");
    callctl::g_oBlkChannel[1] = callctl::BlockState::kFree;
    // A second call for the busy b1 is told the state of the call that holds it, 06. When both
    // channels are taken, "any" is refused with Cause 96.
    play(kOffered + R"(
        127 > UI 21 SETUP speech b1     // a repetition
        127 > UI 22 SETUP speech b1
        70  < A2 STATUS 14 01 06 #81
        127 > UI 21 SETUP speech b2
        70  < A1 STATUS 14 01 00 #81
        70  > 22 SETUP speech any
        K1  < SETUP speech any
        127 > UI 23 SETUP speech any
        70  < A3 COMPLETE #96
    )");
}

TEST_F(UserSide, AKorbSetupOnABusyChannelClearsTheCallThere) {
    // The new SETUP is not sent: the old call is cleared and the KORB gets ERROR 13. It can try
    // again when the circuit is idle.
    play(kOffered + "K0 > SETUP speech \n 70 < A1 COMPLETE #17 \n K0 < ERROR 13 \n idle");
    EXPECT_EQ(console_.take(),
              "L3:0 notU0(S6)->MakeLineToIdle\r\nL3:#0-S6# #1-S0# #2-S0# #3-S0# #4-S0# #5-S0# #6-S0# #7-S0# \r\n"
              "L3:0 DSCtoRCOMP&RACK\r\n");
    // This call has already been answered, so it is cleared by DISCONNECT and takes its time. A
    // SETUP during that time gets the error and sends nothing more.
    play(kOverlapReceiving + R"(
        K0 > SETUP speech
        70 < A1 DISCONNECT #31
        K0 < ERROR 13
        K0 > SETUP speech
        K0 < ERROR 13
        wait 2000
        70 < A1 RELEASE #16
    )");
}

TEST_F(UserSide, StatusProcedures) {
    // A STATUS with another state, 04 against our 3, is put up with before the call is active;
    // state 00 means that the network has no call, and ends ours.
    play(kProceeding + "70 > 84 STATUS #30 14 01 04 \n 70 > 84 STATUS #30 14 01 00 \n K0 < ERROR 5 \n idle");
    // Once active, a differing state does clear the call, with Cause 101, while a STATUS without a
    // state is passed over. The 13 further down is hex for 19.
    play(kActive + R"(
        70 > 84 ENQUIRY
        70 < 04 STATUS #30 14 01 0A
        70 > 84 USER-INFO
        70 < 04 STATUS #98 14 01 0A
        70 > 84 NOTIFY 27 01 80
        70 > 84 STATUS #30 14 01 0A
        70 > 84 STATUS #30
        70 > 84 STATUS #30 14 01 04
        70 < 04 RELEASE #101
        K0 < ERROR 5
        state 0 19
        70 > 84 HOLD                // a type that no table has
        70 < 04 STATUS #98 14 01 13
        70 > 84 STATUS #30 14 01 00
        K0 < ERROR 5
        idle
    )");
}

TEST_F(UserSide, ElementsThatRunLongOrPastTheMessageNeitherHangNorCount) {
    std::string contents;
    for (int octet = 0; octet < 254; ++octet) contents += "A5";
    // As long as a message can be: its one IE takes 256 octets.
    play(kActive + "70 > 84 FACILITY 1C FE " + contents + "\n K0 < FACILITY 1C FE " + contents);
    // A cut element is passed up unchanged in FACILITY and INFO, and the call stays in state 10.
    play(R"(
        70 > 84 FACILITY 1C 05 91       // cut, and still the KORB's to judge
        K0 < FACILITY 1C 05 91
        70 > 84 NOTIFY 27 09 80
        70 > 84 INFO 2C
        K0 < INFO 2C
        state 0 10
    )" + kNetworkHangsUp);
    // In each of these the Bearer capability or the channel is missing or cut, which is refused as
    // Cause 96.
    for (const char* cut : {"b1 04 03 80 90", "speech 18 00", "speech 18 02 89", "04 00 b1"}) {
        play(std::string("127 > UI 05 SETUP ") + cut + "\n 70 < 85 COMPLETE #96 \n idle");
    }
}

TEST_F(UserSide, KorbCommandsThatDoNotFitTheMailboxOrTheCodesAreDropped) {
    std::string contents;
    for (int octet = 0; octet < 249; ++octet) contents += "5A";
    // The type octet, two octets of header and F9 = 249 of contents come to 252, the longest
    // command that is taken. One octet more is dropped.
    const Buffer longest = hex("62 1C F9" + contents);
    ASSERT_EQ(longest.size(), 252U);

    callctl::ISDB_Q931CmdProcess(0, 0xB5, longest + hex("00"));
    callctl::ISDB_Q931CmdProcess(0, 0xB5, {});
    callctl::ISDB_Q931CmdProcess(0, 0xBA, longest);
    callctl::ISDB_Q931CmdProcess(0, 0x9F, longest);
    callctl::ISDB_Q931CmdProcess(8, 0xB5, longest);
    // The idle line confirms that none of the five left anything behind. No call is up, so
    // FACILITY goes out under the reference 00.
    play("idle \n K0 > FACILITY 1C F9 " + contents + "\n 70 < 00 FACILITY 1C F9 " + contents);
}

TEST_F(UserSide, TracesShowWhatPassesAndWhatBelongsToNoCall) {
    play(kCalling);
    core::tr_l3_Flag = true;
    play(R"(
        70 > 84 ALERTING
        K0 < ALERTING
        70 > 85 CONNECT
        70 < 05 COMPLETE #81
    )");
    isdn::mnt_DisplayLayer3State();
    // 142 characters reach just past "Channel 2 :". CONNECT for 85 belongs to no call, so its
    // trace shows the state of both channels instead of a circuit number. D1 is Cause 81 with the
    // top bit set.
    EXPECT_EQ(console_.take().substr(0, 142),
              "L3> [id=0 ,len = 4]  08018401\r\n"
              "B1:CR-04,STATE-4  B2:CR-00,STATE-0 08018507\r\n"
              "L3< [id=0 ,len = 8]  0801055a080280d1\r\n"
              "Channel 1 : U4\r\nChannel 2 :");
}

TEST_F(UserSide, MessagesWaitWhileFirmwareIsDownloaded) {
    // The first play() would fail if anything came out while the flag is set. The message is kept,
    // and the first tick after the download hands it on.
    core::g_bDownloading = true;
    play("127 > UI 21 SETUP speech b1");
    core::g_bDownloading = false;
    play("wait 1 \n K0 < SETUP speech b1");
}

}  // namespace
}  // namespace gw::test
