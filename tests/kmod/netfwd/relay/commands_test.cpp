#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/abi/netfwd_monitor.h"
#include "common/abi/netfwd_trace.h"
#include "kmod/netfwd/relay/process_trace.h"
#include "tests/kmod/netfwd/relay/fixture.h"

namespace gw::test {
namespace {

using Commands = Netfwd;

struct Command {
    template <typename Record>
    Command(long expected, unsigned number, const Record& record) : result(expected), command(number) {
        const Bytes bytes = bytes_of(record);
        data.assign(bytes.begin(), bytes.end());
    }

    [[nodiscard]] long run() const {
        Buffer record = data;
        return sim::kernel::ioctl(kNetfwdMajor, command, record);
    }

    long result;
    unsigned command;
    Buffer data;
};

TEST_F(Commands, RefusalsChangeNothing) {
    must(IOCTL_ADD_NODE, receive_node());
    must(IOCTL_ADD_RELAY_MC, join(70, RELAY_TYPE_MC_GEN));
    must(IOCTL_SET_DSSRC, relay_dssrc_req{8002, DiscardOperation::kAdd, 5});
    const auto nowhere = relay_address(kPeer);
    const Command cases[] = {
        {-10, IOCTL_SET_PORTMAP, port_map(1)},
        {-20, IOCTL_ADD_RELAY, relay_add_req{-1, 0, nowhere}},
        {-21, IOCTL_ADD_RELAY, head_at({kBoardAddress, 0})},
        {-22, IOCTL_ADD_RELAY, relay_add_req{8002, 0, nowhere}},
        {-23, IOCTL_ADD_RELAY, relay_add_req{1, 0, relay_address(lan_side())}},
        {-30, IOCTL_DEL_RELAY, 1},
        {-31, IOCTL_DEL_RELAY, 8002},
        {-40, IOCTL_ADD_RELAY_MC, join(-1)},
        {-41, IOCTL_ADD_RELAY_MC, join(71, 0, kPeer)},
        {-42, IOCTL_ADD_RELAY_MC, join(8002)},
        {-42, IOCTL_ADD_RELAY_MC, join(70, 0, {kGroup.address, 1})},
        {-43, IOCTL_ADD_RELAY_MC, join(71, RELAY_TYPE_MC_GEN | RELAY_TYPE_RTCP)},
        {-50, IOCTL_DEL_RELAY_MC, relay_mc_del_req{71}},
        {-60, IOCTL_ADD_NODE, receive_node(5)},
        {-61, IOCTL_ADD_NODE, receive_node()},
        {-70, IOCTL_DEL_NODE, relay_node_del_req{1}},
        {-71, IOCTL_DEL_NODE, relay_node_del_req{8002, nowhere}},
        {-80, IOCTL_GET_RELAY, relay_get_req{1, nowhere}},
        {-90, IOCTL_SET_RELAY, relay_set_req{1}},
        {-30, IOCTL_FIND_RELAY, relay_target_req{nowhere}},
        {-110, IOCTL_FREE_RELAY, relay_target_req{nowhere}},
        {-250, IOCTL_SET_SSRC, relay_ssrc_req{1}},
        {-260, IOCTL_GET_REMOTE, relay_nat_info{1}},
        {-270, IOCTL_GET_STAT_PORT, relay_stat_port_req{1}},
        {-270, IOCTL_GET_STAT, relay_stat_req{}},
        {-270, IOCTL_GET_RTPTRACE, relay_trace_req{}},
        {-280, IOCTL_SET_DSSRC, relay_dssrc_req{1}},
        {-281, IOCTL_SET_DSSRC, relay_dssrc_req{8002, DiscardOperation::kAdd, 5}},
        {-282, IOCTL_SET_DSSRC, relay_dssrc_req{8002, DiscardOperation::kDelete, 6}},
        {-280, IOCTL_SET_SRCLOCK, relay_lock_req{1}},
        {-21, IOCTL_ADD_RELAY, uint8_t{9}},  // too short to be read, so all zeros
        {-1, 27, 0},
        {-1, 49, 0},
    };
    const std::string before = proc("relay_ports");
    const long allocations = sim::kernel::live_allocations();
    for (const Command& row : cases) EXPECT_EQ(row.run(), row.result) << "command " << row.command;
    EXPECT_EQ(proc("relay_ports"), before);
    EXPECT_EQ(sim::kernel::live_allocations(), allocations);
}

TEST_F(Commands, LackOfMemoryLeavesTheTablesAsTheyWere) {
    const Place second_group{kGroup.address, 6002};
    must(IOCTL_ADD_RELAY_MC, join(70));
    const std::pair<int, Command> cases[] = {
        {0, {-24, IOCTL_ADD_RELAY, head_at(kPeer)}},
        {1, {-24, IOCTL_ADD_RELAY, head_at(kPeer)}},
        {0, {-44, IOCTL_ADD_RELAY_MC, join(71, RELAY_TYPE_MC_GEN, second_group)}},
        {1, {-24, IOCTL_ADD_RELAY_MC, join(71, RELAY_TYPE_MC_GEN, second_group)}},
        {2, {-24, IOCTL_ADD_RELAY_MC, join(71, RELAY_TYPE_MC_GEN, second_group)}},
        {1, {-44, IOCTL_ADD_RELAY_MC, join(71, RELAY_TYPE_MC_GEN | RELAY_TYPE_RTCP)}},
        {0, {-62, IOCTL_ADD_NODE, receive_node()}},
        {2, {-10, IOCTL_SET_PORTMAP, port_map(1)}},
    };
    const std::string before = proc("relay_ports");
    const long allocations = sim::kernel::live_allocations();
    for (const auto& [granted, row] : cases) {
        sim::kernel::fail_allocations_after(granted);
        EXPECT_EQ(row.run(), row.result) << "command " << row.command << " after " << granted;
        EXPECT_EQ(sim::kernel::live_allocations(), allocations);
        EXPECT_EQ(proc("relay_ports"), before);
    }
}

TEST_F(Commands, Version) {
    std::array<char, 17> text{};
    uint32_t length = 0;
    std::array<uint32_t, 2> features{7, 7};
    EXPECT_EQ(sim::kernel::ioctl(kNetfwdMajor, IOCTL_GET_VERSION_LEN), 200);
    EXPECT_EQ(netfwd_query(IOCTL_GET_VERSION_LEN, length), 0);
    EXPECT_EQ(netfwd_query(IOCTL_GET_VERSION, text), 0);
    EXPECT_EQ(netfwd_query(IOCTL_GET_FEATURE, features), 0);
    EXPECT_EQ(length, 17U);
    EXPECT_STREQ(text.data(), "2.0Bl, ip-filter");
    EXPECT_EQ(features, (std::array<uint32_t, 2>{1, 0}));
}

TEST_F(Commands, GroupHeadIsSharedAndOutlastsItsSockets) {
    must(IOCTL_ADD_RELAY_MC, join(70));
    must(IOCTL_ADD_RELAY_MC, join(71));
    must(IOCTL_SET_RELAY, relay_set_req{71, 0xFF});
    EXPECT_PRED2(contains, proc("relay_ports"), "type: a5f\n\r      mc: 239.129.2.3\n\r");
    relay_get_req head{71};
    ASSERT_EQ(netfwd_query(IOCTL_GET_RELAY, head), 0);
    EXPECT_EQ(to_hex(bytes_of(head)), to_hex(hex("46000000 030281EF 7017 00000000000000000000 FB000000")));

    must(IOCTL_ADD_NODE, on_head(71, receive_node()));
    must(IOCTL_DEL_RELAY_MC, relay_mc_del_req{71});
    receive_udp(kPeer, kGroup);
    EXPECT_EQ(dsp.size(), 1U) << "and no SSRC check, though the head has two";
    must(IOCTL_DEL_RELAY_MC, relay_mc_del_req{70});
    receive_udp(kPeer, kGroup);
    EXPECT_TRUE(dsp.empty());

    must(IOCTL_ADD_RELAY_MC, join(72));
    EXPECT_EQ(counters(kGroup)[0], 2U);
}

TEST_F(Commands, LearnedRemoteIsReportedOncePerChange) {
    const auto news = [] {
        uint32_t count = 9;
        EXPECT_EQ(netfwd_query(IOCTL_GET_NAT_COUNT, count), 0);
        return count;
    };
    must(IOCTL_SET_RELAY, relay_set_req{8002, RELAY_TYPE_LEARN});
    from_peer();
    receive_udp(kPeer, lan_side(1));
    must(IOCTL_GET_NAT_INFO, relay_nat_info_req<1>{0});
    EXPECT_EQ(news(), 1U);
    relay_nat_info remote{8002};
    ASSERT_EQ(netfwd_query(IOCTL_GET_REMOTE, remote), 0);
    EXPECT_EQ(remote.remote.port, kPeer.port);

    // A record with no room for the entry loses nothing.
    uint32_t no_room = 1;
    ASSERT_EQ(netfwd_query(IOCTL_GET_NAT_INFO, no_room), 0);
    EXPECT_EQ(no_room, 0U);
    EXPECT_EQ(news(), 1U);

    relay_nat_info_req<1> info{UINT32_MAX};
    ASSERT_EQ(netfwd_query(IOCTL_GET_NAT_INFO, info), 0);
    EXPECT_EQ(to_hex(bytes_of(info)), to_hex(hex("01000000 421F0000 FD0A0A0A 421F 00000000000000000000"
                                                 "020A0A0A A00F 00000000000000000000")));
    from_peer();
    EXPECT_EQ(news(), 0U);
    receive_udp({kPeerAddress, 4002}, lan_side());
    EXPECT_EQ(news(), 1U);
}

TEST_F(Commands, TraceGivesTheNewestFirst) {
    struct {
        relay_trace_req header;
        std::array<relay_trace_entry, 7> entries;
    } trace;
    const auto ssrcs = [&trace](uint32_t wanted) {
        trace = {{{kBoardAddress, 8002}, wanted}};
        EXPECT_EQ(netfwd_query(IOCTL_GET_RTPTRACE, trace), 0);
        std::string digits = std::to_string(trace.header.count) + ": ";
        for (const auto& entry : trace.entries) digits += std::to_string(entry.ssrc);
        return digits;
    };
    must(IOCTL_SET_RELAY, relay_set_req{8002, RELAY_TYPE_TRACE});
    from_peer(rtp_packet(1, 9));  // the trace starts with the first node
    must(IOCTL_ADD_NODE, receive_node());
    for (const uint32_t ssrc : {1, 2, 3}) from_peer(rtp_packet(1, ssrc));
    EXPECT_EQ(ssrcs(7), "3: 3210032");
    EXPECT_EQ(ssrcs(2), "2: 3200000");
    for (const uint32_t ssrc : {4, 5, 6, 7}) from_peer(rtp_packet(1, ssrc));
    EXPECT_EQ(ssrcs(UINT32_MAX), "5: 7654376");
    EXPECT_EQ(trace.entries[0].source.port, kPeer.port);

    must(IOCTL_FREE_RELAY, relay_target_req{relay_address(lan_side())});
    EXPECT_EQ(ssrcs(1)[0], '0');
}

TEST_F(Commands, FullDiscardListGivesUpItsFirstSlot) {
    for (uint32_t ssrc = 1; ssrc <= 33; ++ssrc)
        must(IOCTL_SET_DSSRC, relay_dssrc_req{8002, DiscardOperation::kAdd, ssrc});
    EXPECT_PRED2(contains, proc("relay_ports"), "440\n\r      d_ssrc: 00000021, discard=0\n\r      d_ssrc: 00000002");
    for (uint32_t ssrc = 2; ssrc <= 33; ++ssrc)
        must(IOCTL_SET_DSSRC, relay_dssrc_req{8002, DiscardOperation::kDelete, ssrc});
    EXPECT_FALSE(contains(proc("relay_ports"), "type: 440"));
}

// ---- Closing, loading and unloading

TEST_F(Commands, CloseClearsTheRelayButNotTheFilter) {
    must(IOCTL_SET_IPBLOCK, kOrderAllowToDeny);
    ASSERT_EQ(sim::kernel::release(kNetfwdMajor), 0);
    ASSERT_EQ(sim::kernel::open(kNetfwdMajor), 0);
    EXPECT_EQ(proc("relay_ipblock"), "order= allow-to-deny\n\r");
    EXPECT_EQ(netfwd_command(IOCTL_SET_PORTMAP, 0U), -10);
    EXPECT_EQ(netfwd_command(IOCTL_SET_PORTMAP, 0x40000001U), -10);

    // A head made before the port map is never found by its address.
    must(IOCTL_ADD_RELAY, relay_add_req{1, 0, relay_address(lan_side())});
    EXPECT_EQ(netfwd_command(IOCTL_FIND_RELAY, relay_target_req{relay_address(lan_side())}), -30);
    ASSERT_TRUE(create_heads(1));
    must(IOCTL_DEL_RELAY, 1);
    must(IOCTL_FIND_RELAY, relay_target_req{relay_address(lan_side())});
}

TEST_F(Commands, FailedLoadLeavesNothingBehind) {
    sim::kernel::release(kNetfwdMajor);
    if_exit();
    sim::kernel::take_log();

    sim::kernel::configure_interface(Interface::kEth1, {.present = false});
    EXPECT_EQ(if_init(), -22);
    EXPECT_PRED2(contains, sim::kernel::take_log(), "netfwdc:can't get eth devices!\n");
    sim::kernel::configure_interface(Interface::kEth1, {});

    const gwk_device_operations rival{};
    ASSERT_EQ(gwk_register_device(kNetfwdMajor, "rival", &rival), 0);
    EXPECT_EQ(if_init(), -22);
    EXPECT_PRED2(contains, sim::kernel::take_log(), "netfwdc:registering fail!\n");
    EXPECT_EQ(sim::kernel::live_allocations(), 0);
    EXPECT_EQ(proc("relay_ports"), "(no file)");

    gwk_unregister_device(kNetfwdMajor);
    ASSERT_EQ(if_init(), 0);
    EXPECT_PRED2(contains, sim::kernel::take_log(), "\trevision:2.0Bl, ip-filter\n");
}

TEST_F(Commands, ReopenAndReloadUnderTraffic) {
    std::atomic<int> relayed = 0;
    sim::kernel::on_transmit(Interface::kEth1, [&relayed](Bytes) { ++relayed; });
    sim::kernel::on_deliver({});
    const std::jthread traffic{[](const std::stop_token& stop) {
        const Buffer voice = ip_frame(udp_datagram(kPeer, lan_side(), rtp_packet()));
        const Buffer probe = arp_frame({ArpPacket::kRequest, kPeerMac, 0, {}, kBoardAddress});
        while (!stop.stop_requested()) {
            sim::kernel::receive_frame(Interface::kEth0, voice);
            sim::kernel::receive_frame(Interface::kEth0, probe);
            sim::kernel::send_from_stack(voice);
            std::ignore = sim::kernel::read_proc("relay_ports");
            std::this_thread::sleep_for(20us);
        }
    }};
    sim::kernel::on_transmit(Interface::kEth0, {});

    for (int round = 0; round < 40; ++round) {
        must(IOCTL_ADD_NODE, receive_node());
        must(IOCTL_SET_IPWATCH, kWatchOn | kWatchArp);
        for (const int before = relayed; relayed == before;) std::this_thread::sleep_for(20us);

        sim::kernel::release(kNetfwdMajor);
        if (round % 2 == 0) {
            if_exit();
            ASSERT_EQ(if_init(), 0);
        }
        ASSERT_EQ(sim::kernel::open(kNetfwdMajor), 0);
        ASSERT_TRUE(create_heads(2));
    }
}

// ---- The process trace

TEST_F(Commands, TracesOnlyTheCallersOwnThreads) {
    proc_trace_req<> request{{getppid(), kProcTraceMinimumText}};
    EXPECT_EQ(netfwd_query(IOCTL_PROC_TRACE, request), -210);
    request.header = {gettid(), kProcTraceMinimumText - 1};
    EXPECT_EQ(netfwd_query(IOCTL_PROC_TRACE, request), -211);

    pthread_setname_np(pthread_self(), "traced");
    request.header.size = kProcTraceMinimumText;
    ASSERT_EQ(netfwd_query(IOCTL_PROC_TRACE, request), 0);
    const std::string_view text{request.text.data(), request.header.size};
    EXPECT_TRUE(text.starts_with("comm:traced\n\rPC:") && text.ends_with("Back-trace End:\n\r")) << text;
}

TEST(ProcessTrace, WalksAMadeUpStack) {
    constexpr uintptr_t kPage = 0x20000000;
    void* const memory =
        mmap(reinterpret_cast<void*>(kPage), 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(memory), kPage);
    const auto word = [memory](size_t offset) -> uint32_t& { return static_cast<uint32_t*>(memory)[offset / 4]; };
    const auto frame = [&word](size_t offset, uint32_t pc, uint32_t lr, uint32_t caller) {
        word(offset) = pc;
        word(offset - 4) = lr;
        word(offset - 12) = caller;
    };
    word(0x10) = 0xE92D000F;  // stmfd sp!, {r0-r3}
    frame(0x100, kPage + 0x10, 0x8111, kPage + 0x200);
    frame(0x200, kPage + 0x20, 0x8222, kPage + 0x100);  // does not climb
    word(0xFF8) = 0xAA;
    word(0xFFC) = 0xBB;

    gwk_task_state task{"worker", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kPage + 0x100, 12, kPage + 0xFF8, 14, 15}};
    const auto text = [&task](size_t size = 16384) {
        std::string buffer(size, ' ');
        return buffer.substr(0, relay::describe_task(task, buffer));
    };
    EXPECT_EQ(
        text(),
        "comm:worker\n\r"
        "PC:0000000f       LR:0000000e\n\rSP:20000ff8       IP:0000000c\n\rFP:20000100       R10:0000000a\n\r"
        "R9:00000009       R8:00000008\n\rR7:00000007       R6:00000006\n\rR5:00000005       R4:00000004\n\r"
        "R3:00000003       R2:00000002\n\rR1:00000001       R0:00000000\n\r"
        "SP-dump Start:\n\r000000aa 000000bb \n\rSP-dump End:\n\r"
        "Back-trace Start:\n\r[<2000000c>] from [<00008111>]\n\r[<20000020>] from [<00008222>]\n\rBack-trace End:\n\r");
    EXPECT_EQ(text(10), "comm:work");

    task.registers[GWK_REGISTER_SP] = 0;
    task.registers[GWK_REGISTER_FP] = 0x100;  // unreadable
    EXPECT_TRUE(
        text().ends_with("Start:\n\r no stack dump\n\r\n\rSP-dump End:\n\rBack-trace Start:\n\rBack-trace End:\n\r"));
}

}  // namespace
}  // namespace gw::test
