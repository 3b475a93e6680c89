// Activation and its timers, B-channel data, and the work of the timer thread.
#include "app/isdn/l1l2/b_channel.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l1l2/timers.h"
#include "app/isdn/l1l2/transceiver.h"
#include "sim/platform/hardware.h"
#include "tests/app/isdn/l1l2/chart.h"
#include "tests/support/console_capture.h"

namespace gw::test {
namespace {

using callctl::TeiMode;

// Layer 2 gives up after about 4 s, but layer 1 stays in F4 until T3 expires at about 7 s: 100 +
// 4000 + 2800 ms is just short of it, and 200 more go past. The SABME saved for the activation
// must not go out later, neither on plugging in nor when the far end activates the line.
TEST(Layer1, AnUnansweredActivationEndsWithT3AndItsFrameIsForgotten) {
    BriStack stack{{.user_side = true, .tei_mode = TeiMode::kFixed}};
    play(stack, R"(
        wait 100; l1 F3
        down ESTABLISH 255; l1 F4
        wait 4000; up RELEASED 0
        wait 2800; l1 F4
        wait 200; l1 F3
        plug 1; l1 F3
        > 02 FF 03 08; up UNIT_DATA 127 08; l1 F7)");
}

// UNIT_DATA alone does not start an activation, so the line is still in F3. The SABME then takes
// its place, and although layer 2 repeats it during the wait, a single copy goes out.
TEST(Layer1, OnlyTheLastFrameSavedIsSentOnActivation) {
    BriStack stack{{.user_side = true, .tei_mode = TeiMode::kFixed}};
    play(stack, "wait 100; down UNIT_DATA 127 08; l1 F3; down ESTABLISH 255; wait 2000; plug 1; < 00 01 7F");
}

// While the line stays up T3 does no harm, but until it expires it bars the next activation.
TEST(Layer1, T3RunsOnAfterAnActivation) {
    BriStack stack{{.user_side = true, .tei_mode = TeiMode::kFixed}};
    // T3 starts with the first ESTABLISH. The second comes some 4300 ms later, so after 2400 ms
    // more T3 is still running and the line stays in F3; the next 700 ms pass the 7 s mark, and
    // the waiting SABME goes out.
    play(stack, R"(
        plug 1; down ESTABLISH 255; < 00 01 7F; > 00 01 73; up ESTABLISH_CONFIRM 0
        peb deactivate; wait 4000; up RELEASED 0
        down ESTABLISH 255; wait 2400; l1 F3
        wait 700; < 00 01 7F; l1 F7)");
}

// The first log is thrown away, so the second covers only attempts made long after the start.
// Pulling the plug later does not end the link: the enquiry after replugging is answered without a
// new SABME.
TEST(Layer1, AnEmptyNetworkSideLineKeepsTrying) {
    BriStack stack;
    stack.run(9000);
    sim::kernel::take_log();
    stack.run(2000);
    const std::string log = sim::kernel::take_log();
    EXPECT_TRUE(log.starts_with("[DEV_state_a2:G4]") && log.ends_with("[DEV_state_a2:G2]\n\r")) << log;

    play(stack, R"(
        wait 20000; plug 1; l1 G3
        > 00 01 7F; < 00 01 73; up ESTABLISHED 0
        plug 0; l1 G2; l2 Multiple Frame Established
        plug 1; l1 G3; > 00 01 01 01; < 00 01 01 01)");
}

TEST(Layer1, ADeactivationRequestEndsTheLinksAndLayer2ActivatesAgain) {
    BriStack stack;
    play(stack, "plug 1; > 00 01 7F; < 00 01 73; up ESTABLISHED 0");
    for (const auto request :
         {isdn::L1Request::L1_BUS_MODE_SET, isdn::L1Request::L1_BUS_MODE_CLEAR, isdn::L1Request::PH_DR}) {
        ASSERT_TRUE(isdn::BRI_FixLenEnqueue(isdn::L2TOL1Q[0], {0, raw(request)}));
    }
    play(stack, "wait 200; up RELEASED 0; l1 G3");
    EXPECT_EQ(stack.tell({"0", "register", "0x30"}), "65");
}

TEST(Layer1, EachTransceiverGetsItsSideAndTimeSlots) {
    BriStack stack{{.user_side = true}};
    const std::pair<int, int> registers[] = {{0x3A, 0x01}, {0x22, 0xCB}, {0x48, 0x8C}, {0x49, 0x8D},
                                             {0x4C, 0x0C}, {0x4D, 0x0D}, {0x56, 0xCC}, {0x60, 0xEE}};
    // Both numbers travel as decimal text: register 0x22 is asked for as 34, and 0xCB must come
    // back as 203.
    for (const auto& [address, value] : registers) {
        EXPECT_EQ(stack.tell({"3", "register", std::to_string(address)}), std::to_string(value)) << address;
    }

    // Masked, the chips' first indication waits.
    isdn::L1_DisableAllISACInterrupts();
    play(stack, "wait 100; l1 F2");
    isdn::L1_EnableAllISACInterrupts();
    stack.run(20);
    ConsoleCapture console;
    isdn::mnt_DisplayLayer1State();
    EXPECT_TRUE(console.take().ends_with("Port 3 : F3 - Deactivated\r\nPort 4 : F3 - Deactivated\r\n"));
}

class BChannel : public testing::Test {
protected:
    static constexpr uint8_t kCircuit = 5;  // B2 of line 2

    void SetUp() override {
        stack.plug(2);
        stack.run(100);
        isdn::ppp_enable(kCircuit);
        callctl::g_PPPch = kCircuit;
    }

    // At 64 kbit/s the longest frame allowed, 1504 octets, lasts 188 ms, so 400 ms are enough to
    // send it.
    std::vector<Buffer> sent() {
        stack.run(400);
        return stack.take_sent(2, LineRecord::kB2Frame);
    }

    std::vector<KorbEvent> events_for(const Buffer& frame, LineRecord channel = LineRecord::kB2Frame) {
        stack.chips.receive(2, channel, frame);
        stack.run(400);
        return std::exchange(events_to_korb, {});
    }

    // The first octet of the body is 1 if another part of the frame follows and 0 on the last
    // part.
    static KorbEvent event(uint8_t more, const Buffer& data) { return {kCircuit, 0xC0, Buffer{more} + data}; }

    BriStack stack;
};

// The limit of 1504 holds for the sum of both parts: 1000 + 504 passes and 1000 + 505 does not.
// The rows share one stack, so the 7 and 8 octets that follow a refusal would arrive with an old
// first part in front if it had been kept.
TEST_F(BChannel, PartsAreJoinedAndARefusedFrameTakesItsFirstPartWithIt) {
    const struct {
        size_t first;
        size_t last;
        bool passes;
    } rows[] = {{100, 50, true},    {0, 0, true}, {0, 1504, true},   {0, 1505, false}, {1000, 504, true},
                {1000, 505, false}, {0, 7, true}, {1600, 10, false}, {0, 8, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + " + " + std::to_string(row.last));
        if (row.first != 0) isdn::ppp_store_data_to_tmpbuf(kCircuit, Buffer(row.first, 1));
        isdn::ppp_xferdata(kCircuit, Buffer(row.last, 2));
        EXPECT_EQ(sent(), std::vector(row.passes ? 1 : 0, Buffer(row.first, 1) + Buffer(row.last, 2)));
    }
}

// A frame of exactly 800 octets still gives two events, the second one empty, because the first
// part is marked as having a successor. Above 1504 octets nothing is passed on, not even the first
// 800.
TEST_F(BChannel, ReceivedFramesAreSplitAt800Bytes) {
    const Buffer first(800, 1);
    const Buffer rest(704, 2);
    EXPECT_EQ(events_for(Buffer(799, 1)), std::vector{event(0, Buffer(799, 1))});
    EXPECT_EQ(events_for(first), (std::vector{event(1, first), event(0, {})}));
    EXPECT_EQ(events_for(first + rest), (std::vector{event(1, first), event(0, rest)}));
    EXPECT_TRUE(events_for(Buffer(1505, 1)).empty());
    EXPECT_TRUE(events_for({}).empty());
    EXPECT_TRUE(events_for(rest, LineRecord::kB1Frame).empty());

    isdn::ppp_disable(kCircuit);
    EXPECT_TRUE(events_for(rest).empty());
}

// One pass makes up for all the time gone by: 1500 / 15 is 100 ticks. The 3000 ms of the download
// are not made up for afterwards, and 152 ms add only the 10 whole ticks.
TEST(TimerThread, TicksAre15MillisecondsAndStandStillDuringADownload) {
    BriStack stack;
    sim::clock::advance(std::chrono::milliseconds{1500});
    isdn::timer_task_pass();
    EXPECT_EQ(isdn::TIME_TICK_10ms, 100U);

    core::g_bDownloading = true;
    stack.run(3000);
    core::g_bDownloading = false;
    stack.run(152);
    EXPECT_EQ(isdn::TIME_TICK_10ms, 110U);
}

// Nothing is reported before G_link_est_start is set. From then on the position found first counts
// as news too, hence the event with 0.
TEST(TimerThread, TheServiceSwitchIsReportedOnceForEachPosition) {
    BriStack stack;
    stack.run(200);
    EXPECT_TRUE(events_to_korb.empty());
    callctl::G_link_est_start = true;
    stack.run(200);
    stack.gpio.service_switch = true;
    stack.run(200);
    EXPECT_EQ(events_to_korb, (std::vector<KorbEvent>{{1, 7, {0}}, {1, 7, {1}}}));
}

TEST(TimerThread, TheLedsShowTheLinesOrBlink) {
    BriStack stack;
    stack.plug(1);
    line_has_call[2] = true;
    stack.run(96);
    EXPECT_EQ(sim::led_pattern(), 0b01'00'11'01);

    callctl::g_oLedControl = true;
    // A pass takes 8 ms here. The pattern flips on passes 51 and 102, so each half of the blinking
    // lasts 408 ms.
    for (const auto& [passes, pattern] : {std::pair{50, 0xFF}, {1, 0x00}, {50, 0x00}, {1, 0xFF}}) {
        stack.run(8 * passes);
        EXPECT_EQ(sim::led_pattern(), pattern);
    }
}

}  // namespace
}  // namespace gw::test
