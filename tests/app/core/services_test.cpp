// Containers, timers, clocks, the console's channels and the watch on the main loop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <random>
#include <set>

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/console/init_task.h"
#include "app/core/console/print.h"
#include "app/core/console/tcp_line.h"
#include "app/core/ut/avl_tree.h"
#include "app/core/ut/link_list.h"
#include "app/core/ut/sorted_array.h"
#include "app/core/ut/timers.h"
#include "app/core/watchdog.h"
#include "kmod/kernel/kernel.h"
#include "platform/descriptor.h"
#include "sim/clock/clock.h"
#include "sim/kernel/machine.h"
#include "sim/models/chips/gpio_model.h"
#include "tests/support/console_capture.h"

namespace gw::core {
namespace {

using namespace std::chrono_literals;

// The height, or a large number when the tree is out of balance anywhere.
int checked_height(const UT_AVLNode<uint32_t>* node) {
    // The 1000 survives to the root: next to a sound subtree the difference is again above 1, and
    // next to another bad one the maximum carries it up.
    if (node == nullptr) return 0;
    const int left = checked_height(node->left.get());
    const int right = checked_height(node->right.get());
    return std::abs(left - right) > 1 ? 1000 : 1 + std::max(left, right);
}

TEST(Containers, TheTreeAgreesWithASetAndStaysBalanced) {
    UT_AVLTree<uint32_t> tree;
    std::set<uint32_t> expected;
    std::mt19937 random{1};
    for (int step = 0; step < 5000; ++step) {
        // Only 200 keys, so that adding twice and removing what is absent are frequent. The factor
        // spreads them up to nearly 2^32, where a signed comparison would put them in the wrong
        // order.
        const uint32_t key = random() % 200 * 0x01400000;
        if (random() % 2 == 0) {
            ASSERT_EQ(UT_AddToAVLTree(tree, key, ~key), expected.insert(key).second);
            ASSERT_EQ(UT_SearchInAVLTree(tree, key), ~key);
        } else {
            ASSERT_EQ(UT_RemFromAVLTree(tree, key), expected.erase(key) == 1);
        }
        // A balanced tree of at most 200 nodes is no higher than 10, so 12 is passed only by the
        // mark for imbalance.
        ASSERT_LT(checked_height(tree.root.get()), 12);
    }
}

TEST(Containers, SortedOnesKeepTheirOrder) {
    UT_LinkList<char> list;
    char name = 'a';
    for (const uint32_t key : {5, 5, 3, 9, 5}) UT_add_node_sorted_timer(list, name++, key);
    std::string order;
    while (const auto value = UT_delete_node_beg(list)) order += *value;
    // Equal keys depend on the head: b equals the head a and goes before it, while e meets c as
    // the head and goes behind the other fives.
    EXPECT_EQ(order, "cbaed");

    UT_SortedArray<char> array{2};
    EXPECT_TRUE(UT_AddElement(array, 7, 'a') && UT_AddElement(array, 3, 'b'));
    EXPECT_FALSE(UT_AddElement(array, 5, 'c'));
    // The array holds two, so 5 fits only after 3 has been removed.
    EXPECT_TRUE(UT_RemElement(array, 3) && UT_AddElement(array, 5, 'c'));
    EXPECT_EQ(UT_SearchElement(7, array), 'a');
    EXPECT_FALSE(UT_SearchElement(3, array));
}

TEST(Timers, FireOnTimeWhenTheClockIsSetByYears) {
    // Static, since the callback is a plain function pointer and its lambda can capture nothing.
    // It collects over the whole test, so each check lists the earlier timers too.
    static std::vector<uintptr_t> fired;
    const auto note = [](uintptr_t argument) { fired.push_back(argument); };
    const auto after = [](auto duration) {
        sim::clock::advance(duration);
        run_due_timers();
        return fired;
    };
    sim::clock::freeze();
    const auto late = UT_CreateTimer();
    const auto early = UT_CreateTimer();
    auto deleted = UT_CreateTimer();
    UT_StartTimer(*late, 30, note, 30);
    UT_StartTimer(*early, 2, note, 2);
    UT_StartTimer(*deleted, 1, note, 1);
    // Destroying a started timer must stop it; otherwise 1 would appear after the first second.
    deleted.reset();

    setSystemTime({1, 1, 35, 0, 0, 0, 0});
    EXPECT_TRUE(after(1s).empty());
    setSystemTime({31, 12, 99, 0, 23, 59, 0});
    // The date has jumped to 2035 and back to 1999, but only 2 s have passed. The other timer
    // follows after 1 + 1 + 28 = 30 s.
    EXPECT_EQ(after(1s), std::vector<uintptr_t>{2});
    EXPECT_EQ(after(28s), (std::vector<uintptr_t>{2, 30}));
    EXPECT_EQ(RTC_GetTimeStr(40, "%F %T"), "1999-12-31 23:59:29");
}

TEST(Clock, OnlyTheFirstSettingIsKeptAndBadNamesAreMarked) {
    set_systemUptime({5, 0, 90, 7, 1, 2, 3});
    set_systemUptime({1, 1, 13, 0, 0, 0, 0});
    // Month 0 and weekday 7 have no name. The backslashes keep the question marks before the
    // bracket from being read as a trigraph.
    EXPECT_EQ(sysupstring.load(), "01:02:03, 5(?\?\?) ??? 1990");
}

TEST(Channels, AFullOneCutsATextAndThenDropsIt) {
    test::ConsoleCapture console;
    EXPECT_EQ(mt_printf("%s", std::string(3000, 'x').c_str()), 2047);
    EXPECT_EQ(mt_putstring(std::string(5000, 'x')), 5000);
    // 2047 + 5000: mt_printf cuts at its buffer, mt_putstring does not.
    EXPECT_EQ(console.take().size(), 7047U);

    LI_ClosePrint(0);
    EXPECT_EQ(mt_printf("lost"), 0);
    ASSERT_EQ(LI_OpenPrint(0, kConsoleLine, 14, true), 0);
    mt_printf("abcd");
    EXPECT_EQ(mt_printf("01234567890123456789"), 10);
    EXPECT_EQ(mt_printf("no"), 0);
    // The channel holds 14 bytes: 4 of "abcd" and the 10 accepted. The last three are then
    // replaced by the mark "~\n\r", and later text is dropped.
    EXPECT_EQ(console.take(), "abcd0123456~\n\r");
}

TEST(Channels, FollowAClientThatFloodsThemAndVanishes) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    platform::Descriptor client{ends[0]};
    const int line = COMM_Get_Line_Free();
    ASSERT_TRUE(COMM_Open_Line_IF(line, tcp_line(ends[1])));
    UL_OpenLineDefault();
    LI_ChangeAllPrintLine(line);
    EXPECT_EQ(LI_ChangeIputLine(0, line), kConsoleLine);
    // Input 0 has just taken this line, so a second input cannot open it.
    EXPECT_EQ(LI_OpenInput(1, line, 16, true), -1);

    // Four times what the queue holds: the poller must neither wait nor lose a key.
    std::string typed;
    while (typed.size() < 4096) typed += std::to_string(typed.size());
    ASSERT_EQ(write(client.get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string taken;
    for (int round = 0; round < 6; ++round) {
        // More polls than the queue has room for. The keys are taken out only afterwards on this
        // same thread, so a poller that waited for room would hang here.
        for (int poll = 0; poll < 1500; ++poll) LI_PutCharAll();
        while (const auto key = mt_getchar()) taken += static_cast<char>(*key);
    }
    EXPECT_EQ(taken, typed);

    LI_DisablePrintLine(line, 0);
    ht_printf("paused");
    mt_printf("shown");
    LI_PrintAll();
    LI_EnablePrintLine(line, 0);
    LI_PrintAll();
    char shown[32]{};
    EXPECT_GT(read(client.get(), shown, sizeof shown - 1), 0);
    // The paused text was held, not dropped, so it comes after the text that was printed later.
    EXPECT_STREQ(shown, "shown[HTTP] paused");

    client.reset();
    // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the process.
    mt_printf("to nobody, without SIGPIPE");
    EXPECT_TRUE(LI_PrintAll());
    EXPECT_FALSE(vm_DataIsConnected(ends[1]));
    // The prints go back to the console before their line is closed.
    LI_RecoverBackupPrintLine();
    COMM_Close_Line_IF(line);
    EXPECT_EQ(LI_GetPrintLine(2), kConsoleLine);
    EXPECT_EQ(COMM_Put_Char(line, 'x'), -EL2HLT);
}

TEST(StallWatch, CoversAShortStallButNotAnEndlessOne) {
    // Static, because the register handlers refer to it and stay attached when the test ends.
    static sim::GpioModel gpio;
    sim::kernel::attach_registers(sim::GpioModel::kPhysicalAddress,
                                  {[](uint32_t offset) { return gpio.read(offset); },
                                   [](uint32_t offset, uint32_t value) { gpio.write(offset, value); }});
    ASSERT_EQ(peb_init(), 0);
    OpenGpioDevDriver();
    WatchdogEnable();

    // The milliseconds that a stall of at most `limit` lasts before the watchdog expires.
    StallWatch watch;
    const auto stall = [&](int limit) {
        // Stands for one pass of the main loop. After it the count stands still, which is how the
        // watch sees a stall.
        ++TimeCountInterval;
        watch.check();
        int elapsed = 0;
        for (; elapsed < limit && !gpio.tick(100); elapsed += 100) watch.check();
        return elapsed;
    };
    EXPECT_EQ(stall(3000), 3000);
    EXPECT_EQ(stall(4800), 4800);
    // The step in which the watchdog expires is not counted, hence the 100. The watch covers 4900
    // ms, and the watchdog runs out 3000 ms later.
    EXPECT_EQ(stall(60000) + 100, 4900 + 3000);
    peb_exit();
}

}  // namespace
}  // namespace gw::core
