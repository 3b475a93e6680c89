// Sending, resending, receiving and delivering.
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/core/ethernet_driver.h"
#include "app/syslink/retransmission_buffers.h"
#include "app/syslink/sender.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack.h"
#include "app/syslink/timers.h"
#include "sim/models/korb/link.h"
#include "tests/app/syslink/fixture.h"

namespace gw::test {
namespace {

using namespace syslink;
using namespace std::chrono_literals;
using korb::kFlagNeedAck;
using Deliveries = std::vector<Delivered>;

// Drives the sending side on a clock that moves only in steps, so the millisecond of each resend
// can be checked exactly.
class LinkSending : public SteppedLink {
protected:
    using Timeline = std::vector<std::pair<int, int>>;  // the millisecond and the GWLNK code

    void post(uint8_t code, Endpoint to = kKorb) {
        ASSERT_TRUE(application.post_event(gwlnk(code), to));
        run();
    }

    // The first pass does not move the clock, so packets already sent by post() appear at 0. Times
    // count from the start of this call, not of the test.
    Timeline watch(int milliseconds) {
        Timeline timeline;
        for (int now = 0; now <= milliseconds; now += 10) {
            run(now == 0 ? 0 : 10);
            for (const Heard& packet : korb_node.hear()) {
                EXPECT_TRUE(packet.valid);
                timeline.emplace_back(now, packet.payload.at(6));
                // Kept across calls, so that a test can acknowledge or compare a packet from an
                // earlier watch.
                seen.push_back(packet);
            }
        }
        return timeline;
    }

    std::vector<Heard> seen;
};

// The waits after the five sendings are 300, 170, 190, 210 and 230 ms. The last one runs out at
// 870 + 230 = 1100, when the first event is given up and the second gets its turn.
TEST_F(LinkSending, SilentKorbGetsEachEventFiveTimesInTurn) {
    post(1);
    post(2);
    // Changing the time of day must not disturb the resends.
    sim::clock::set_time_of_day(1h);
    EXPECT_EQ(watch(3000), (Timeline{{0, 1},
                                     {300, 1},
                                     {470, 1},
                                     {660, 1},
                                     {870, 1},  //
                                     {1100, 2},
                                     {1270, 2},
                                     {1460, 2},
                                     {1670, 2},
                                     {1900, 2}}));
    // A resend repeats the stored datagram byte for byte, with the same sequence number. The
    // receiver needs that to recognize it as a repeat.
    EXPECT_EQ(seen.at(0).datagram, seen.at(4).datagram);
    EXPECT_EQ(to_hex(Bytes{seen.at(0).datagram}.first(10)), "12 22 22 04 00 09 00 01 FF FF");
    EXPECT_EQ(retransmission_buffer_use(), BufferUse{});
}

TEST_F(LinkSending, OnlyTheDestinationsAnswersCount) {
    post(1);
    post(2);
    post(3, kStranger);
    EXPECT_EQ(stranger.hear().size(), 1U) << "another destination does not wait";
    EXPECT_EQ(watch(100), (Timeline{{0, 1}}));

    // The packet is the KORB's event 1, so answers from the stranger must neither release it nor
    // cause a resend.
    stranger.acknowledge(seen.back());
    stranger.acknowledge(seen.back(), korb::kFlagNak);
    EXPECT_EQ(watch(0), Timeline{});

    // A refusal brings the resend forward to this moment instead of 300 ms after the first
    // sending. The waits then go on as usual: 170 ms, then 190 ms, which gives 360.
    korb_node.acknowledge(seen.back(), korb::kFlagNak);
    EXPECT_EQ(watch(400), (Timeline{{0, 1}, {170, 1}, {360, 1}}));

    // The answer comes from the KORB's address but another port and still counts. Event 2 leaves
    // at once.
    Node{{kKorb.address, 6254}}.acknowledge(seen.back());
    EXPECT_EQ(watch(0), (Timeline{{0, 2}}));
    korb_node.acknowledge(seen.back());
    EXPECT_EQ(watch(1500), Timeline{});
}

TEST_F(LinkSending, QueuedMessagesGetTheirTypeAndFlags) {
    const struct {
        uint8_t sender;
        PtMessage code;
        uint32_t sub;
        const char* header;  // sender type, message type and flags; empty when dropped
    } rows[] = {
        {0, PtMessage::MPPPEvt, 1, "22 22 04"}, {1, PtMessage::MPPPEvt, 3, "00 22 08"},
        {0, PtMessage::MPPPReq, 1, "22 23 00"}, {0, PtMessage::MPPPRep, 3, "22 24 08"},
        {0, PtMessage::GenCmd, 12, "22 31 84"}, {0, PtMessage::GenEvt, 19, "22 32 84"},
        {0, PtMessage::GenReq, 27, "22 33 80"}, {0, PtMessage::GenRep, 37, "22 34 80"},
        {0, PtMessage::GenReq, 23, "22 53 10"}, {0, PtMessage::GenReq, 26, "22 53 48"},
        {5, PtMessage::GenRep, 33, "22 54 44"}, {5, PtMessage::GenEvt, 17, "22 12 02"},
        {0, PtMessage::MPPPCmd, 1, ""},         {5, PtMessage::MPPPEvt, 1, ""},
        {1, PtMessage::GenReq, 23, ""},         {0, PtMessage::GenEvt, 14, ""},
    };
    for (const auto& row : rows) {
        // The first part says where the message goes, the second is its body.
        ASSERT_EQ(ptMsgQSendType3Msg(application.outbox, row.sender, row.code, row.sub, PtAddrInfo{kKorb}.bytes(),
                                     hex("34 12")),
                  0);
        run();
        const std::vector<Heard> heard = korb_node.hear();
        EXPECT_EQ(heard.empty() ? "" : to_hex(Bytes{heard[0].datagram}.subspan(1, 3)), row.header);
        // Acknowledging each packet keeps one row from holding up the next, since the rows share a
        // destination.
        for (const Heard& packet : heard) {
            EXPECT_TRUE(packet.valid) << row.header;
            korb_node.acknowledge(packet);
        }
    }

    // The element "07 02 D415" is a port, 5588 with its low byte first. A port alone is not enough
    // to send, while an address alone is.
    EXPECT_FALSE(ptPktTxMakeAndSendPkt({0, PtMessage::MPPPReq, 1, hex("07 02 D415")}, 0)) << "no address";
    EXPECT_TRUE(ptPktTxMakeAndSendPkt({0, PtMessage::MPPPReq, 1, hex("02 04 0200007F")}, 0)) << "the usual port";
    EXPECT_EQ(korb_node.hear().size(), 1U);
}

TEST_F(LinkSending, PartialAuthenticatorWaitsForTheKorbsVersion) {
    // Sends one packet as the KORB, then posts an event and reports whether that event carries the
    // flag. Acknowledging it lets the next event out.
    const auto partial_after = [&](const korb::Packet& command) {
        korb_node.send(command);
        post(1);
        return korb_node.hear_and_acknowledge().at(0).has(korb::kFlagPartialMac);
    };
    // The refused cases come first, because the four share one link and whatever it learns from a
    // packet stays with it. Version 18 counts only from a packet that is neither multicast nor
    // from a board.
    EXPECT_FALSE(partial_after({.version = 17}));
    EXPECT_FALSE(partial_after({.version = 18, .sender = korb::kSenderBoard}));
    EXPECT_FALSE(partial_after({.version = 18, .flags = korb::kFlagMulticast}));
    EXPECT_TRUE(partial_after({.version = 18}));
}

using LinkReceiving = SteppedLink;

TEST_F(LinkReceiving, RepeatsAreAcknowledgedAndDamageIsRefused) {
    const Buffer good = korb::encode({.flags = 0x84, .sequence = 7, .payload = gwlnk(29)}, kKorb.address);
    // Returns type, flags, length, sequence and reference of the answer, or an empty string if
    // there is no answer or an invalid one.
    const auto answer = [&](const Buffer& datagram) {
        korb_node.send_raw(datagram);
        const std::vector<Heard> heard = korb_node.hear();
        return heard.empty() || !heard[0].valid ? "" : to_hex(Bytes{heard[0].datagram}.subspan(2, 8));
    };
    Buffer bad_checksum = good;
    bad_checksum[11] ^= 1;

    // The answers number themselves 1 to 4. The datagram of 13 bytes, too short for a header, gets
    // no answer and uses up no number.
    EXPECT_EQ(answer(bad_checksum), "12 82 00 00 00 01 00 07");
    EXPECT_EQ(answer(good + hex("00")), "12 82 00 00 00 02 00 07");
    EXPECT_EQ(answer(Buffer(good.begin(), good.begin() + 13)), "");
    EXPECT_EQ(application.take(), Deliveries{});

    // The overlong copy above had the same sequence number and checksum as this one. Had it been
    // remembered as received, the good datagram would pass for a repeat and never be delivered.
    EXPECT_EQ(answer(good), "12 81 00 00 00 03 00 07");
    EXPECT_EQ(answer(good), "12 81 00 00 00 04 00 07");
    // Two acknowledgements but one delivery.
    EXPECT_EQ(application.take(), (Deliveries{{PtMessage::MPPPCmd, 2, gwlnk(29), true}}));
}

TEST_F(LinkReceiving, EachClassGoesItsOwnWay) {
    const Buffer restart = gwlnk(1);
    const struct {
        uint8_t sender, type, flags;
        Deliveries delivered;
    } rows[] = {
        {0xA1, 0x21, 0x08, {{PtMessage::MPPPCmd, 4, restart, true}}},
        {0x21, 0x23, 0x00, {{PtMessage::MPPPReq, 2, restart, true}}},
        {0x21, 0x24, 0x00, {{PtMessage::MPPPRep, 2, restart, true}}},
        {0x22, 0x31, 0x00, {{PtMessage::GenCmd, 10, restart, true}}},
        {0x22, 0x32, 0x00, {{PtMessage::GenEvt, 14, restart, true}}},
        {0x22, 0x33, 0x00, {{PtMessage::GenReq, 22, restart, true}}},
        {0x22, 0x34, 0x00, {{PtMessage::GenRep, 30, restart, true}}},
        {0x22, 0x54, 0x20, {{PtMessage::GenRep, 26, restart, false}}},
        {0x21, 0x22, 0x00, {}},
        {0x22, 0x21, 0x00, {}},
        {0x21, 0x31, 0x00, {}},
        {0x21, 0x41, 0x00, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(&row - rows);
        korb_node.send({18, row.sender, row.type, static_cast<uint8_t>(row.flags | kFlagNeedAck), 0, 0xFFFF, restart});
        // Packets that lead to no delivery are acknowledged too, so their sender does not go on
        // resending them.
        EXPECT_EQ(korb_node.hear().at(0).flags, korb::kFlagAck);
        EXPECT_EQ(application.take(), row.delivered);
    }

    // An echo request is answered by the link itself, with the same payload.
    stranger.send({.type = korb::kGeneralRequest, .flags = korb::kFlagEchoRequest, .payload = hex("01 02 03")});
    run();
    const Heard echo = stranger.hear_and_acknowledge().at(0);
    EXPECT_EQ(std::tuple(echo.type, echo.flags, echo.payload), std::tuple(0x54, 0x20, hex("01 02 03")));
}

TEST_F(LinkReceiving, BatchesAreSplitIntoWholeRecords) {
    const auto split = [&](const Buffer& batch) {
        korb_node.send({.payload = batch});
        std::vector<Buffer> records;
        for (const Delivered& message : application.take()) records.push_back(message.payload);
        return records;
    };
    std::vector<Buffer> nine;
    // Body lengths run from 0 to 8 and each body is filled with its own number, so a split at the
    // wrong place shows in the comparison.
    for (uint8_t n = 0; n < 9; ++n) nine.push_back(gwlnk(n, Buffer(n, n)));
    const auto before = sim::clock::now();
    EXPECT_EQ(split(korb::make_batch(nine)), nine);
    // Handing out nine records takes exactly 20 ms of simulated time; a change in the pacing of
    // batches shows here.
    EXPECT_EQ(sim::clock::now() - before, 20ms);

    // One byte is missing at the end, so the second record is incomplete and only the first is
    // delivered.
    Buffer cut = korb::make_batch({nine[1], nine[2]});
    cut.pop_back();
    EXPECT_EQ(split(cut), std::vector<Buffer>{nine[1]});
    // The batch announces the length of its first record only; what lies beyond that length is
    // ignored.
    EXPECT_EQ(split(gwlnk(28, nine[1]) + nine[2]), std::vector<Buffer>{nine[1]});
    EXPECT_TRUE(split(gwlnk(28) + nine[1]).empty());
    // 0x03E6 is 998, and with the nine bytes of the head that makes 1007, one more than the
    // largest payload. The whole batch is dropped, even the complete record in it.
    EXPECT_TRUE(split(hex("AABBCCDD 01 02 1C 03E6") + nine[1]).empty()) << "announces 1007 bytes";
}

TEST_F(LinkReceiving, NothingIsAcknowledgedThatTheQueueCannotTake) {
    // A packet the queue has no room for gets no answer at all, which leaves its sender to try
    // again.
    const auto acknowledged = [&](uint16_t sequence, const Buffer& payload) {
        korb_node.send({.flags = kFlagNeedAck, .sequence = sequence, .payload = payload});
        return !korb_node.hear().empty();
    };
    // With its head of nine bytes this is the largest payload, 1006 bytes.
    const Buffer large = gwlnk(5, Buffer(997));
    uint16_t taken = 0;
    while (taken < 200 && acknowledged(taken + 1, large)) ++taken;
    // Each message takes 1022 bytes of the queue, its payload and 16 more. Eighty of them use
    // 81760 of the 81920 bytes, which leaves 160.
    EXPECT_EQ(taken, 80);
    // The loop numbers packets from 1, so this is the last one accepted. The refused packet 81
    // came after it and must not have been remembered, or number 80 would no longer count as a
    // repeat.
    EXPECT_TRUE(acknowledged(taken, large)) << "a repeat needs no room";

    // The 160 bytes left would hold this batch, but not its seven messages.
    const Buffer batch = korb::make_batch(std::vector<Buffer>(7, gwlnk(6)));
    // The batch itself has 72 bytes, but its seven messages need 7 * (9 + 16) = 175. Room is
    // checked for all of them before the first is queued; otherwise some would be delivered twice
    // after a resend.
    EXPECT_FALSE(acknowledged(500, batch));
    EXPECT_EQ(application.take().size(), taken);
    // The same packet goes through once the queue is empty, so the refusal has not marked it as
    // received.
    EXPECT_TRUE(acknowledged(500, batch));
    EXPECT_EQ(application.take().size(), 7U);
}

TEST_F(LinkReceiving, MulticastCallIdSetMustNameThisBoard) {
    // The element of type 1 must hold exactly the six bytes of this board. It may follow other
    // elements. The last two rows fail on length: one overruns the body, the other has a seventh
    // byte.
    const std::pair<const char*, bool> bodies[] = {
        {"48 02 0003 01 06 020000000005", true},
        {"01 06 020000000006", false},
        {"48 02 0003", false},
        {"01 06 0200000000", false},
        {"01 07 02000000000500", false},
    };
    for (const auto& [body, mine] : bodies) {
        korb_node.send({.flags = kFlagNeedAck | korb::kFlagMulticast, .payload = gwlnk(31, hex(body))});
        // A call for another board is not even acknowledged.
        EXPECT_EQ(korb_node.hear().size(), mine ? 1U : 0U) << body;
        EXPECT_EQ(application.take().size(), mine ? 1U : 0U) << body;
    }
}

// From here on the stack runs on its own threads.

TEST(LinkStack, FailedStartLeavesNothingBehind) {
    set_up_board(ipv4(10, 99, 0, 1));
    // A failed start has to undo what it had already set up: the socket is closed again and the
    // queues cannot be opened.
    EXPECT_EQ(ptKTSProtInitialize(0), -1) << "no interface has the address";
    EXPECT_EQ(g_siPktRxSocket, -1);
    EXPECT_EQ(ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV_NB), kNoQueue);

    set_up_board();
    EXPECT_EQ(ptKTSProtInitialize(0), 0);
    // Starting a running stack succeeds, and a single stop is enough afterwards.
    EXPECT_EQ(ptKTSProtInitialize(0), 0);
    EXPECT_EQ(ptKTSProtTerminate(), 0);
    EXPECT_EQ(g_siPktRxMCSocket, -1);

    // The configuration is saved and put back by hand. The checks in between are EXPECT, so a
    // failure does not skip the restoring.
    std::stringstream settings;
    settings << std::ifstream{"/etc/gateway.conf"}.rdbuf();
    // The temporary stream is closed at the end of this statement, so the shortened file is
    // complete before the board is set up.
    std::ofstream{"/etc/gateway.conf"} << "link_mask_a=0x0801\n";
    set_up_board();
    EXPECT_EQ(ptKTSProtInitialize(0), -1) << "the link's constants are missing";
    std::ofstream{"/etc/gateway.conf"} << settings.rdbuf() << std::flush;  // for whatever runs next in this process
}

// Asks for thread names by index until the call fails, which marks the end of the list.
bool has_thread(std::string_view name) {
    platform::ThreadName entry;
    for (unsigned index = 0; core::getthreadname(index, entry) == 0; ++index) {
        if (entry.name == name) return true;
    }
    return false;
}

// Timer callbacks are plain function pointers, so the tests below share their promises and counts with them as
// statics. Each test gives those their start values first, that it may run again in the same process.

TEST(LinkStack, StopDoesNotWaitForAThreadThatIsStuck) {
    static std::promise<void> entered;
    static std::promise<void> released;
    entered = {};
    released = {};
    const PtTmrCallback stuck = [](PtTmrID, uint32_t, uintptr_t) {
        entered.set_value();
        released.get_future().wait();
    };
    set_up_board();
    ASSERT_EQ(ptKTSProtInitialize(0), 0);
    // The interval is left at its default, so the timer is due at once. Its callback then holds
    // the receive thread until the promise is kept.
    ASSERT_TRUE(ptTmrRegister({.callback = stuck}));
    ASSERT_EQ(entered.get_future().wait_for(60s), std::future_status::ready) << "the receive thread runs its timers";
    ASSERT_TRUE(has_thread("ptPktRxThread"));

    // The stop runs on its own thread, so that a stop that hangs becomes a failed wait and not a
    // hung test.
    auto stop = std::async(std::launch::async, ptKTSProtTerminate);
    const bool returned = stop.wait_for(60s) == std::future_status::ready;
    // Released before the result is checked. If the stop did wait for the stuck thread, this lets
    // both finish, and the future can be destroyed without blocking.
    released.set_value();
    EXPECT_TRUE(returned);
    EXPECT_EQ(stop.get(), 0);

    // Nothing announces the end of the thread here, so its name is polled in real time.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (has_thread("ptPktRxThread") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(has_thread("ptPktRxThread")) << "once free, it ends after its pass";
}

// The receive thread is held in a timer callback through a stop and a start. Let go, the callback goes on as a resend
// does, and arms a timer.
TEST(LinkStack, AThreadLeftBehindTouchesNothingOfTheNextRun) {
    static std::promise<void> entered;
    static std::promise<void> released;
    static std::promise<void> old_thread_ended;
    static std::atomic<int> fired_for_the_old_run;
    entered = {};
    released = {};
    old_thread_ended = {};
    fired_for_the_old_run = 0;
    // A thread-local object is destroyed when its thread exits, so this destructor reports the
    // real end of the receive thread.
    struct SaysWhenItEnds {
        ~SaysWhenItEnds() { old_thread_ended.set_value(); }
    };
    const PtTmrCallback stuck = [](PtTmrID, uint32_t, uintptr_t) {
        thread_local const SaysWhenItEnds farewell;
        entered.set_value();
        released.get_future().wait();
        // The registration may succeed or fail, so its result is ignored. What matters is that the
        // counter stays at zero after the next start.
        std::ignore = ptTmrRegister({.callback = [](PtTmrID, uint32_t, uintptr_t) { ++fired_for_the_old_run; }});
    };
    set_up_board();
    ASSERT_EQ(ptKTSProtInitialize(0), 0);
    ASSERT_TRUE(ptTmrRegister({.callback = stuck}));
    ASSERT_EQ(entered.get_future().wait_for(60s), std::future_status::ready);
    ptKTSProtTerminate();

    const int restarted = ptKTSProtInitialize(0);
    // The thread is let go before anything is asserted, since a failing ASSERT would otherwise
    // leave the test with the thread still blocked.
    released.set_value();
    ASSERT_EQ(old_thread_ended.get_future().wait_for(60s), std::future_status::ready);
    // The start made while the old thread was still held has to be refused. Only after that thread
    // has ended does a new start work.
    EXPECT_EQ(restarted, -1) << "the old receive thread was still in its pass";
    EXPECT_EQ(ptKTSProtInitialize(0), 0) << "it has ended";

    // Timers fire in order of expiry, so by this one's turn one armed by the old thread would have fired.
    static std::promise<void> probe;
    probe = {};
    ASSERT_TRUE(
        ptTmrRegister({.milliseconds = 10, .callback = [](PtTmrID, uint32_t, uintptr_t) { probe.set_value(); }}));
    EXPECT_EQ(probe.get_future().wait_for(60s), std::future_status::ready);
    ptKTSProtTerminate();
    // Read after the stop, when the probe has shown that the new run went through its timers.
    EXPECT_EQ(fired_for_the_old_run, 0);
}

class LinkRunning : public testing::Test {
protected:
    void SetUp() override {
        sim::clock::set_speed(kSpeed);
        set_up_board(kInterfaceAddress);
        ASSERT_EQ(ptKTSProtInitialize(0), 0);
        // The application opens its queues after the stack has started, because they cannot be
        // opened before that.
        application.open();
        link.emplace(korb::LinkOptions{.address = kKorb.address, .board = {kInterfaceAddress, kBoard.port}});
        ASSERT_TRUE(link->ok());
    }
    // GoogleTest calls this even when SetUp failed halfway. The members are destroyed later, so
    // the simulated KORB outlives the stack's threads.
    void TearDown() override { ptKTSProtTerminate(); }

    // Polls in real time, whatever the simulated clock does. The condition is called at least once
    // and not again after it was true, so it may have side effects such as taking messages.
    template <typename Condition>
    static bool eventually(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static constexpr unsigned kSpeed = 3;

    // What the multicast socket sends comes from here, whatever the board's address.
    static constexpr uint32_t kInterfaceAddress = ipv4(127, 0, 0, 1);

    Application application;
    std::optional<korb::Link> link;
};

// The board has two sockets, and an answer has to leave through the one that received the packet:
// 5588 for direct packets, 6254 for multicast.
TEST_F(LinkRunning, AnswersOnTheSocketOfArrivalAndRefusesOversizeDatagrams) {
    const auto last_answer = [&] { return link->history().back(); };
    ASSERT_TRUE(link->acknowledged(link->send_command(gwlnk(29))));
    EXPECT_EQ(last_answer().from.port, 5588);

    ASSERT_TRUE(link->acknowledged(link->send_multicast_command(gwlnk(31, hex("01 06 020000000005")))));
    EXPECT_EQ(last_answer().from.port, 6254);

    // The packet fills 1020 bytes and is valid; the extra byte makes it 1021. A receiver that
    // silently cut the datagram at 1020 would acknowledge it, so the refusal shows that the excess
    // was noticed.
    const korb::Packet largest{.flags = kFlagNeedAck, .sequence = 999, .payload = Buffer(1006)};
    link->send_raw(korb::encode(largest, kKorb.address) + hex("00"));
    // A raw datagram is not tracked by the link, so its answer is recognized by the reference to
    // 999.
    ASSERT_TRUE(eventually([&] { return last_answer().packet.reference == 999; }));
    EXPECT_EQ(last_answer().packet.flags, korb::kFlagNak);
}

// The number is in the first two bytes of the body, which is offset 9 of the payload. The length
// varies with it from 2 to 601 bytes: number 20 gives 2 + 740 % 600 = 142.
Buffer numbered(uint16_t number) {
    Buffer body(2 + number * 37 % 600);
    store_be16(body.data(), number);
    return gwlnk(7, body);
}

// The board's threads against the KORB's, both sending at once over a bad wire.
TEST_F(LinkRunning, KeepsOrderInBothDirectionsOverABadWire) {
    constexpr uint16_t kCount = 60;
    link->set_faults({.loss_percent = 20, .duplicate_percent = 10});
    for (uint16_t n = 0; n < kCount; ++n) {
        link->send_command(numbered(n));
        // Posting is repeated until it succeeds, as the outgoing queue may be full for a while.
        ASSERT_TRUE(eventually([&] { return application.post_event(numbered(n)); }));
    }
    ASSERT_TRUE(link->flush());
    // Empty buffers mean that each event was either acknowledged or given up.
    ASSERT_TRUE(eventually([] { return retransmission_buffer_use() == BufferUse{}; }));

    uint16_t commands = 0;
    // Commands must arrive complete, in order and once each. Comparing with >= ends the wait even
    // if there is one too many, and the comparison inside then reports it.
    ASSERT_TRUE(eventually([&] {
        for (const Delivered& command : application.take()) EXPECT_EQ(command.payload, numbered(commands++));
        return commands >= kCount;
    }));

    // An event may be missing only when the board has sent it five times.
    std::map<uint16_t, int> sendings;
    ASSERT_TRUE(eventually([&] {
        // The history is counted afresh on each try, so the totals of the last try must go first.
        sendings.clear();
        for (const korb::Arrival& arrival : link->history()) {
            if (arrival.packet.type == korb::kMpppEvent) ++sendings[load_be16(&arrival.packet.payload[9])];
        }
        return sendings.size() == kCount;
    }));
    uint16_t expected = 0;
    while (const auto event = link->receive(0ms)) {
        const uint16_t number = load_be16(&event->packet.payload.at(9));
        ASSERT_GE(number, expected);
        // A gap in the received events is allowed only where all five sendings were used up.
        for (; expected < number; ++expected) EXPECT_EQ(sendings[expected], 5) << "event " << expected;
        EXPECT_EQ(event->packet.payload, numbered(expected++));
    }
    // Events missing at the very end leave no gap for the loop to see, so their number is limited
    // here.
    EXPECT_GT(expected, kCount - 5);
}

// The same on the stopped clock, long enough for everything to wrap and to overflow.
TEST_F(LinkSending, ThousandsOfEventsSurviveLossAndRepeats) {
    constexpr uint16_t kCount = 3000;
    std::minstd_rand random{4};
    // About one in five comes out as 0, for lost. Of the rest one in ten is doubled.
    const auto copies = [&] { return random() % 100 < 20 ? 0 : random() % 100 < 10 ? 2 : 1; };

    // These requests ask for no acknowledgement, so they leave nothing waiting. They only bring
    // the sequence number to 64000, from where 3000 events pass the point at which it wraps.
    const PtAddrInfo nobody{{ipv4(127, 0, 0, 9), 9}};
    while (ptPktTxGetCurMsgSeqNo() < 64000)
        ASSERT_TRUE(ptPktTxMakeAndSendPkt({0, PtMessage::MPPPReq, 1, nobody.bytes()}, 0));

    uint16_t posted = 0;
    int newest = -1;
    int sendings = 0;
    bool acknowledged = true;
    size_t most_on_heap = 0;
    while (posted < kCount || retransmission_buffer_use() != BufferUse{}) {
        // The next hundred are posted once the newest event of the last burst has been heard, so
        // the buffers fill up and drain again many times.
        if (newest + 1 == posted) {
            for (int burst = 0; burst < 100 && posted < kCount; ++burst)
                ASSERT_TRUE(application.post_event(numbered(posted++)));
            // The time of day jumps at random, which must not affect the resends.
            sim::clock::set_time_of_day(std::chrono::hours{random() % 1000});
        }
        run();
        most_on_heap = std::max(most_on_heap, retransmission_buffer_use().heap_records);

        const std::vector<Heard> heard = korb_node.hear();
        // With nothing to hear, time moves on toward the next resend.
        if (heard.empty()) sim::clock::advance(90ms);
        for (const Heard& event : heard) {
            if (load_be16(&event.payload.at(9)) != newest) {
                // An event may follow only when the one before was acknowledged or sent five
                // times. The first passes because the flag starts as true.
                ASSERT_TRUE(acknowledged || sendings == 5) << "event " << newest;
                ++newest;
                sendings = 0;
                acknowledged = false;
            }
            // Since the expected number grows by one at a time, a skipped event fails here.
            ASSERT_TRUE(event.valid && event.payload == numbered(newest)) << "event " << newest;
            // Once answered, an event must not be sent again.
            ASSERT_FALSE(acknowledged);
            ASSERT_NE(event.sequence, 0xFFFF);
            ++sendings;
            // One factor stands for the way there and one for the way back. If either is 0 no
            // answer is sent; if both are 2, four are.
            for (int answers = copies() * copies(); answers > 0; --answers) {
                korb_node.acknowledge(event);
                acknowledged = true;
            }
        }
    }
    EXPECT_EQ(newest, kCount - 1);
    EXPECT_GT(most_on_heap, 0U);
    // 67000 % 65535 is 1465. The divisor is not 65536 because 0xFFFF is left out as a sequence
    // number, and resends take no new one.
    EXPECT_EQ(ptPktTxGetCurMsgSeqNo(), (64000 + kCount) % 65535);
}

}  // namespace
}  // namespace gw::test
