// The queues, rings and timer pools that the three layers share.
#include <gtest/gtest.h>

#include <thread>

#include "app/core/config_store.h"
#include "app/core/trace_switches.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/mailbox.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l1l2/timers.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"

namespace gw::isdn {
namespace {

using test::hex;

TEST(Mailboxes, AreQueuedWholeInPartOrAtTheFront) {
    COM_QUEUE queue;
    ISDN_MAILBOX mailbox{.id = MailboxId::DL_DATA_INDICATION, .line = 2, .sapi = 3, .tei = 64};
    mailbox.assign(hex("00 81 00 00 08 01 01 05"));
    // Takes the bytes from position 4 up to length 8, which leaves 08 01 01 05: the message
    // without its first four bytes.
    EXPECT_TRUE(COM_AddQWithStartPos(queue, mailbox, 8, 4));
    // 261 is accepted here but can't be taken out again, whereas 260 can. A length of 269 is
    // refused on entry, as is a start position behind the length.
    EXPECT_TRUE(COM_AddQ(queue, mailbox, 261));
    EXPECT_TRUE(COM_AddQ(queue, mailbox, 260));
    EXPECT_TRUE(COM_AddQToFront(queue, mailbox));
    EXPECT_FALSE(COM_AddQWithStartPos(queue, mailbox, 3, 4));
    EXPECT_FALSE(COM_AddQ(queue, mailbox, 269));

    // The whole mailbox comes out first, although it was added last, because it went to the front.
    // The others follow in the order they were added.
    ISDN_MAILBOX taken;
    ASSERT_TRUE(COM_DeleteQ(queue, taken));
    EXPECT_EQ(test::to_hex(bytes_of(taken)), test::to_hex(bytes_of(mailbox)));
    ASSERT_TRUE(COM_DeleteQ(queue, taken));
    EXPECT_EQ(test::to_hex(taken.bytes()), "08 01 01 05");
    EXPECT_FALSE(COM_DeleteQ(queue, taken));  // too long, and lost
    ASSERT_TRUE(COM_DeleteQ(queue, taken));
    EXPECT_EQ(taken.length, 260);
    EXPECT_FALSE(COM_CheckQ(queue));
}

TEST(Primitives, ARingHolds63AndTakesTwoWritersAtOnce) {
    init_primitive_rings();
    // The ring takes 63 primitives and refuses the 64th, which is also counted.
    for (int count = 0; count < 63; ++count) ASSERT_TRUE(MDL_SendPrimitiveToMDL(0, 0, MdlCode::MDL_ID_CHECK_REQUEST));
    EXPECT_FALSE(MDL_SendPrimitiveToMDL(0, 0, MdlCode::MDL_ID_CHECK_REQUEST));
    EXPECT_EQ(l2_mdl_queue_full_cnt, 1U);

    const auto write = [](uint8_t writer) {
        // The number moves on only after a successful send, so a full ring makes the writer try
        // again and nothing is skipped.
        for (uint8_t number = 0; number < 250;) {
            if (MDL_SendPrimitiveToMDL(1, writer, MdlCode::MDL_ERROR_INDICATION, number)) ++number;
        }
    };
    const std::jthread first{write, 0};
    const std::jthread second{write, 1};
    // The two writers may interleave freely, but the numbers of each must arrive in order. Byte 1
    // names the writer and byte 3 holds its number. The loop ends after 2 x 250 primitives, so a
    // lost one would keep it running.
    for (std::array<int, 2> next{}; next[0] + next[1] < 500;) {
        if (const auto primitive = BRI_Get4ByteFromHDLCQueue(MDLPRIMQ[1])) {
            EXPECT_EQ((*primitive)[3], next.at((*primitive)[1])++);
        }
    }
}

TEST(Lines, EachAnswersItsOwnBitOfTheConfiguredSide) {
    const test::ConsoleCapture console;
    core::ConfigParamInit();
    const struct {
        const char* mode;
        std::array<unsigned, 10> bits;  // for lines 0 to 9
    } rows[] = {
        {"TE-MODE", {1, 2, 4, 8, 16, 32, 64, 128, 0, 0}},
        {"NT-MODE", {}},
    };
    for (const auto& row : rows) {
        core::config_set("ISDMODE", row.mode);
        display_current_line_mode();
        for (unsigned line = 0; line < row.bits.size(); ++line) {
            EXPECT_EQ(COM_IS_T_Interface(line), row.bits[line]) << row.mode << " line " << line;
        }
        EXPECT_EQ(COM_IS_T_Interface(40), 0U) << row.mode;
    }
}

// "TICK:CHANNEL" for each expiry.
std::string expiries(COM_TIMER_POOL& pool, unsigned ticks) {
    // Ticks count from 1 at the call, whatever the global tick is. The pool is drained after each
    // tick, so timers due together are listed under the same tick in the order the pool gives them
    // out.
    std::string text;
    for (unsigned tick = 1; tick <= ticks; ++tick) {
        advance_tick();
        while (const auto cell = take_expired_timer(pool)) {
            text += std::to_string(tick) + ":" + std::to_string(cell->channel) + " ";
        }
    }
    return text;
}

TEST(Timers, ExpireInOrderAcrossTheWrapOfTheTick) {
    init_timer_pools();
    // The tick starts at 65436 and wraps after 100 more. T200 and T201 are due before the wrap, at
    // 66; T202 at 133 means a tick value of 33, and T203 comes later still. A plain comparison of
    // tick values would get these wrong.
    TIME_TICK_10ms = 65536 - 100;
    COM_AssignTimer(L2_TmrBlk, 0, 64, TimerId::T203, 0);
    COM_AssignTimer(L2_TmrBlk, 1, 64, TimerId::T200, 0);
    COM_AssignTimer(L2_TmrBlk, 2, 64, TimerId::T202, 0);
    COM_AssignTimer(L2_TmrBlk, 3, 64, TimerId::T201, 0);
    // Both timers of channel 4 are removed together, so the channel is absent from the result. Of
    // the two timers due at 66, the one started later, on channel 3, comes first.
    COM_AssignTimer(L2_TmrBlk, 4, 64, TimerId::T200, 0);
    COM_AssignTimer(L2_TmrBlk, 4, 64, TimerId::T203, 0);
    COM_DeleteAllTimer(L2_TmrBlk, 4, 64);
    EXPECT_EQ(expiries(L2_TmrBlk, 700), "66:3 66:1 133:2 666:0 ");
}

TEST(Timers, ARestartKeepsTheCountAndAnExpiredOneCannotBeStopped) {
    init_timer_pools();
    COM_AssignTimer(L3_TmrBlk, 5, 255, TimerId::T303, 1);
    // T303 runs for 266 ticks. The restart at 200 begins a full period again, so the timer
    // survives 265 more ticks, well past the 66 that were left.
    EXPECT_EQ(expiries(L3_TmrBlk, 200), "");
    EXPECT_TRUE(COM_RestartTimer(L3_TmrBlk, 5, 255, TimerId::T303));
    EXPECT_EQ(expiries(L3_TmrBlk, 265), "");
    // Advances without draining the pool, so the timer has expired but has not been taken. In that
    // state it no longer counts as running and can't be stopped, yet it is still handed out, with
    // the count of 1 it was started with.
    advance_tick();

    EXPECT_FALSE(COM_IsTimerRunning(L3_TmrBlk, 5, 255, TimerId::T303));
    EXPECT_FALSE(COM_DeleteTimer(L3_TmrBlk, 5, 255, TimerId::T303));
    EXPECT_EQ(take_expired_timer(L3_TmrBlk).value().count, 1);
}

TEST(Timers, AFullPoolRefusesAndSaysSo) {
    test::ConsoleCapture console;
    core::tr_l1_Flag = true;
    init_timer_pools();
    // Eight timers fill the pool of layer 1. The refused ninth must not disturb them: all eight
    // expire at 466, the last started first.
    for (uint8_t channel = 0; channel < 8; ++channel)
        EXPECT_TRUE(COM_AssignTimer(L1_TmrBlk, channel, 255, TimerId::T3, 0));
    EXPECT_FALSE(COM_AssignTimer(L1_TmrBlk, 9, 255, TimerId::T1, 0));
    EXPECT_EQ(console.take(), "chn=9, no timer cell for T1\r\n");
    EXPECT_EQ(expiries(L1_TmrBlk, 700), "466:7 466:6 466:5 466:4 466:3 466:2 466:1 466:0 ");
    // The switch is a global that outlives the test, so it is put back for the tests that follow.
    core::tr_l1_Flag = false;
}

TEST(Timers, AFullPoolSaysSoOnlyWhileItsOwnLayerTraces) {
    test::ConsoleCapture console;
    const std::array switches{&core::tr_l1_Flag, &core::tr_l2_Flag, &core::tr_l3_Flag};
    const struct {
        COM_TIMER_POOL* pool;
        const std::atomic<bool>* layer_switch;
        TimerId id;
        const char* text;
    } rows[] = {
        {&L1_TmrBlk, &core::tr_l1_Flag, TimerId::T3, "chn=9, no timer cell for T3\r\n"},
        {&L2_TmrBlk, &core::tr_l2_Flag, TimerId::T200, "chn=9, no timer cell for T200\r\n"},
        {&L3_TmrBlk, &core::tr_l3_Flag, TimerId::T303, "chn=9, no timer cell for T303\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        init_timer_pools();
        for (size_t cell = 0; cell < row.pool->cells.size(); ++cell) {
            ASSERT_TRUE(COM_AssignTimer(*row.pool, static_cast<uint8_t>(cell), 255, row.id, 0));
        }
        // Turns on the other two layers and leaves the pool's own one off. The refusal must stay
        // silent, which shows that the text depends on the right switch.
        for (std::atomic<bool>* const layer : switches) *layer = layer != row.layer_switch;
        EXPECT_FALSE(COM_AssignTimer(*row.pool, 9, 255, row.id, 0));
        EXPECT_EQ(console.take(), "");

        // The reverse setting, with just the pool's own layer on. The pool is still full, since a
        // refused timer takes no cell.
        for (std::atomic<bool>* const layer : switches) *layer = layer == row.layer_switch;
        EXPECT_FALSE(COM_AssignTimer(*row.pool, 9, 255, row.id, 0));
        EXPECT_EQ(console.take(), row.text);
    }
    for (std::atomic<bool>* const layer : switches) *layer = false;
}

}  // namespace
}  // namespace gw::isdn
