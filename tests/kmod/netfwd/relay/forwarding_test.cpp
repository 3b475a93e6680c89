#include "kmod/netfwd/relay/transmit.h"
#include "sim/kernel/packets.h"
#include "tests/kmod/netfwd/relay/fixture.h"

namespace gw::test {
namespace {

using Forwarding = Netfwd;

Buffer long_rtp_packet(size_t size) {
    Buffer packet = rtp_packet();
    while (packet.size() < size) packet.push_back(static_cast<uint8_t>(packet.size() * 7));
    return packet;
}

TEST_F(Forwarding, RelaysACallBothWaysAndReportsIt) {
    must(IOCTL_ADD_NODE, transmit_node());
    must(IOCTL_ADD_NODE, receive_node());

    from_dsp();
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].part(0, 24), to_hex(hex("020000000002 020000000005 0800  45 B8 00C8 EDCB 0000 80 11")));
    EXPECT_EQ(lan[0].part(26, 14), to_hex(hex("0A0A0AFD 0A0A0A02 1F42 0FA0 00B4")));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    EXPECT_EQ(lan[0].payload(), rtp_packet());
    EXPECT_TRUE(dsp.empty() && stack.empty());

    from_peer(rtp_packet() + hex("55"));
    ASSERT_EQ(dsp.size(), 1U);
    EXPECT_EQ(dsp[0].macs(), to_hex(hex("020000000005 000000000001")));
    EXPECT_EQ(dsp[0].source(), dsp_side());
    EXPECT_EQ(dsp[0].destination(), lan_side());
    EXPECT_TRUE(dsp[0].ip_checksum_good() && dsp[0].transport_checksum_good());
    EXPECT_TRUE(lan.empty() && stack.empty());

    receive_udp(kPeer, lan_side(1));
    EXPECT_TRUE(lan.empty() && dsp.empty() && stack.empty());
    EXPECT_EQ(proc("relay_ports"),
              "P_NUM:         RX         TX       DROP  DROP_SSRC    DROP_CR    DROP_IP     MC_GEN\n\r"
              "50000:          1          1          0          0          0          0          0 type: 140\n\r"
              "\t[01]          1     out_dev: net\n\r"
              "\t     src 10.10.10.253:8002 02:00:00:00:00:05\n\r"
              "\t     dst 10.10.10.2:4000 02:00:00:00:00:02 (len=6)\n\r"
              "50002:          0          0          0          0          0          0          0 type: 140\n\r"
              " 8002:          1          1          0          0          0          0          0 type: 40\n\r"
              "\t[01]          1     out_dev: dsp\n\r"
              "\t     src 16.0.0.1:50000 00:00:00:00:00:01\n\r"
              "\t     dst 10.10.10.253:8002 02:00:00:00:00:05 (len=6)\n\r"
              " 8004:          1          0          1          0          0          0          0 type: 40\n\r");
    EXPECT_EQ(proc("relay_stat"), "VERSION=2.0Bl, ip-filter\n\rCPU: 0 0\n\rTOTAL PACKETS: 3 2 1 0 0\n\r");
}

TEST_F(Forwarding, LeavesOtherTrafficToTheStack) {
    must(IOCTL_ADD_NODE, receive_node());
    const Buffer segment = udp_segment(kPeer, lan_side(), rtp_packet());
    const struct {
        const char* what;
        Buffer datagram;
        Interface interface = Interface::kEth0;
    } cases[] = {
        {"another port", udp_datagram(kPeer, {kBoardAddress, 5060}, rtp_packet())},
        {"source port 0", udp_datagram({kPeerAddress, 0}, lan_side(), rtp_packet())},
        {"from the DSP link", udp_datagram(kPeer, lan_side(), rtp_packet()), Interface::kEth1},
        {"TCP", ip_datagram(kPeerAddress, kBoardAddress, kProtocolTcp, segment)},
        {"a cut UDP header", ip_datagram(kPeerAddress, kBoardAddress, kProtocolUdp, Bytes{segment}.first(7))},
    };
    for (const auto& row : cases) {
        receive(ip_frame(row.datagram), row.interface);
        ASSERT_EQ(stack.size(), 1U) << row.what;
        EXPECT_EQ(stack[0].bytes, ip_frame(row.datagram)) << row.what;
    }
    EXPECT_EQ(counters(lan_side()), Counters{});
}

TEST_F(Forwarding, NodeWithoutMacLearnsItsNextHopAndLosesNothing) {
    const MacAddress router{2, 0, 0, 0, 0, 1};
    must(IOCTL_ADD_NODE, transmit_node(0, {ipv4(192, 0, 2, 7), 4000}, std::nullopt));

    from_dsp(rtp_packet(1));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].part(0, 42), to_hex(hex("FFFFFFFFFFFF 020000000005 0806 0001 0800 06 04 0001"
                                             "020000000005 0A0A0AFD 000000000000 0A0A0A01")));
    from_dsp(rtp_packet(2));
    EXPECT_TRUE(lan.empty());
    sim::clock::advance(1s);
    from_dsp(rtp_packet(3));
    EXPECT_EQ(lan.size(), 1U) << "the request is repeated";
    EXPECT_TRUE(contains(proc("relay_ports"), "192.0.2.7:4000 00:00:00:00:00:00 (len=0)"));

    receive(arp_frame({ArpPacket::kReply, router, ipv4(10, 10, 10, 1), kBoardMac, kBoardAddress}));
    Frames sent = lan;
    from_dsp(rtp_packet(4));
    sent.push_back(lan.at(0));
    ASSERT_EQ(sent.size(), 4U);
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].macs(), to_hex(hex("020000000001 020000000005")));
        EXPECT_EQ(sent[i].payload(), rtp_packet(i + 1));
    }
    EXPECT_TRUE(contains(proc("relay_ports"), "192.0.2.7:4000 02:00:00:00:00:01 (len=6)"));
}

TEST_F(Forwarding, FailedSendsCountAsDrops) {
    auto settings = sim::kernel::interface_settings(Interface::kEth0);
    settings.gateway = 0;
    sim::kernel::configure_interface(Interface::kEth0, settings);
    auto without_device = transmit_node();
    without_device.device = 3;
    must(IOCTL_ADD_NODE, without_device);
    must(IOCTL_ADD_NODE, transmit_node(0, {ipv4(192, 0, 2, 7), 4000}, std::nullopt));
    from_dsp();
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(counters(dsp_side()), (Counters{1, 0, 1, 0, 0}));

    must(IOCTL_ADD_NODE, receive_node());
    sim::kernel::fail_allocations_after(1);
    from_peer();
    EXPECT_EQ(counters(lan_side()), (Counters{1, 0, 1, 0, 0}));

    sim::kernel::fail_allocations_after(-1);
    settings.mtu = 24;
    sim::kernel::configure_interface(Interface::kEth1, settings);
    from_peer();
    EXPECT_EQ(counters(lan_side()), (Counters{2, 0, 2, 0, 0})) << "a split that fails";
}

TEST_F(Forwarding, PagingReachesTheGroupOnceAndTheBoardsOwnListeners) {
    must(IOCTL_ADD_RELAY_MC, join(70, RELAY_TYPE_MC_GEN | RELAY_TYPE_MC_LOOP));
    send_as_dsp(kGroup);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("01005E010203 020000000005")));
    EXPECT_EQ(lan[0].source(), lan_side());
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    ASSERT_EQ(stack.size(), 1U);
    EXPECT_EQ(stack[0].macs(), to_hex(hex("01005E010203 000000000000")));
    EXPECT_EQ(stack[0].source().address, kBoardAddress - 1);
    EXPECT_TRUE(stack[0].ip_checksum_good());
    EXPECT_EQ(counters(kGroup), (Counters{1, 0, 1, 0, 1}));

    must(IOCTL_DEL_RELAY_MC, relay_mc_del_req{70, RELAY_TYPE_MC_GEN, relay_address(lan_side())});
    must(IOCTL_ADD_RELAY_MC, join(71));
    auto listener = on_head(71, receive_node(1));
    listener.mode = NODE_MODE_SSRC_CNV;
    listener.ssrc = 0xABCD;
    must(IOCTL_ADD_NODE, listener);
    receive_udp(kPeer, kGroup);
    ASSERT_EQ(dsp.size(), 1U);
    EXPECT_EQ(dsp[0].destination(), lan_side(1));
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.at(0).source(), kPeer);

    // A unicast stream that a node sends to the group.
    must(IOCTL_ADD_NODE, transmit_node(0, kGroup, std::nullopt));
    from_dsp();
    EXPECT_EQ(dsp.at(0).payload(), rtp_packet(1, 0xABCD));
    EXPECT_EQ(lan.at(0).payload(), rtp_packet());
    EXPECT_EQ(lan[0].part(0, 6), "01 00 5E 01 02 03");
}

TEST_F(Forwarding, CallToTheBoardItselfGoesThroughTheChainedHead) {
    must(IOCTL_ADD_NODE, transmit_node(0, lan_side(1), kBoardMac));
    must(IOCTL_ADD_NODE, receive_node(1));
    from_dsp();
    ASSERT_EQ(dsp.size(), 1U);
    EXPECT_EQ(dsp[0].destination(), lan_side(1));
    EXPECT_TRUE(lan.empty() && stack.empty());
    EXPECT_EQ(counters(lan_side(0)), (Counters{0, 1, 0, 0, 0}));

    must(IOCTL_SET_SSRC, relay_ssrc_req{lan_side(1).port, 99});
    must(IOCTL_SET_RELAY, relay_set_req{lan_side(1).port, RELAY_TYPE_SSRC_FILTER});
    from_dsp();
    EXPECT_TRUE(dsp.empty());
    EXPECT_EQ(counters(lan_side(1)), (Counters{2, 0, 0, 1, 0}));
    EXPECT_EQ(counters(dsp_side()), (Counters{2, 0, 1, 0, 0}));
}

TEST_F(Forwarding, CycleOfNodesEnds) {
    must(IOCTL_ADD_NODE, on_head(lan_side(0).port, transmit_node(0, lan_side(1))));
    must(IOCTL_ADD_NODE, on_head(lan_side(1).port, transmit_node(1, lan_side(0))));
    from_peer();
    EXPECT_EQ(counters(lan_side())[2], 1U);
    EXPECT_TRUE(lan.empty() && dsp.empty() && stack.empty());
}

TEST_F(Forwarding, LoopsToTheStackMoveTheSourceByOne) {
    const Place service{kBoardAddress, 7000};
    must(IOCTL_ADD_NODE, transmit_node(0, service));
    from_dsp();
    ASSERT_EQ(stack.size(), 1U);
    EXPECT_EQ(stack[0].part(0, 6), to_hex(kBoardMac));
    EXPECT_EQ(stack[0].source(), (Place{kBoardAddress - 1, 8002}));
    EXPECT_EQ(stack[0].destination(), service);
    EXPECT_EQ(stack[0].part(40, 2), "00 00");
    EXPECT_TRUE(stack[0].ip_checksum_good());

    auto also_to_stack = receive_node();
    also_to_stack.mode = NODE_MODE_UC_LOOP;
    must(IOCTL_ADD_NODE, also_to_stack);
    from_peer();
    EXPECT_EQ(dsp.size(), 1U);
    EXPECT_EQ(stack.at(0).source(), (Place{kRelayAddress + 1, 50000}));

    receive_udp(lan_side(1), service);
    EXPECT_EQ(stack.at(0).source(), (Place{kBoardAddress - 1, 8004}));
}

TEST_F(Forwarding, RewritesSsrcAndTimestampOfRtpOnly) {
    auto node = transmit_node();
    node.mode = NODE_MODE_SSRC_CNV | NODE_MODE_TS_CNV;
    node.ssrc = 0xCAFE0001;
    must(IOCTL_ADD_NODE, node);
    sim::clock::set_time_of_day(1000s + 20ms);

    from_dsp();
    EXPECT_EQ(lan.at(0).part(42, 12), to_hex(hex("80 08 0001 007A12A0 CAFE0001")));
    EXPECT_TRUE(lan[0].transport_checksum_good());
    EXPECT_TRUE(contains(proc("relay_ports"), "out_dev: net  ssrc_cnv: cafe0001\n\r"));

    for (const Buffer& other : {Buffer{}, hex("80 08 0001 00000000 112233"), hex("40 08 0001 00000000 11223344")}) {
        from_dsp(other);
        EXPECT_EQ(lan.at(0).payload(), other);
    }
    must(IOCTL_SET_RELAY, relay_set_req{dsp_side().port, RELAY_TYPE_RTCP});
    from_dsp();
    EXPECT_EQ(lan.at(0).payload(), rtp_packet());
}

TEST_F(Forwarding, SplitsAReassembledDatagramOnEightByteBoundaries) {
    must(IOCTL_ADD_NODE, transmit_node());
    const Buffer payload = long_rtp_packet(3000);
    const struct {
        unsigned mtu;
        bool tagged;
        std::vector<std::string> lengths_and_offsets;
    } cases[] = {
        {1500, false, {"05 DC FF F8 20 00", "05 DC FF F8 20 B9", "00 44 FF F8 01 72"}},
        {1500, true, {"05 D4 FF F8 20 00", "05 D4 FF F8 20 B8", "00 54 FF F8 01 70"}},
        {1607, false, {"06 44 FF F8 20 00", "05 A4 FF F8 00 C6"}},
    };
    for (const auto& row : cases) {
        auto settings = sim::kernel::interface_settings(Interface::kEth0);
        settings.mtu = row.mtu;
        settings.tagged = row.tagged;
        sim::kernel::configure_interface(Interface::kEth0, settings);
        receive_in_fragments(lan_side(), dsp_side(), payload);

        std::vector<std::string> seen;
        Frame whole{{lan.at(0).bytes.begin(), lan[0].bytes.begin() + 34}};
        for (const Frame& piece : lan) {
            EXPECT_TRUE(piece.ip_checksum_good());
            seen.push_back(piece.part(16, 6));
            whole.bytes = whole.bytes + piece.segment();
        }
        EXPECT_EQ(seen, row.lengths_and_offsets);
        EXPECT_EQ(whole.part(34, 6), "1F 42 0F A0 0B C0");
        EXPECT_EQ(whole.payload(), payload);
        EXPECT_TRUE(whole.transport_checksum_good());
    }
}

TEST_F(Forwarding, HelpersForTheProxy) {
    const auto received = [](const Buffer& datagram) {
        relay::nf_ifh packet{.buffer = sim::kernel::make_packet(ip_frame({}), datagram)};
        EXPECT_TRUE(nf_ifhupdate(packet));
        return packet;
    };
    relay::if_node node{.device = relay::OutDevice::kNet,
                        .source = {kBoardAddress, 1720},
                        .source_mac = {2, 9, 9, 9, 9, 9},
                        .destination = {kPeerAddress, 3000},
                        .destination_mac = kPeerMac,
                        .destination_mac_length = 6};
    const kernel::PacketLock lock;

    auto tcp = received(
        ip_datagram(1, 2, kProtocolTcp, hex("0001 0002 00000003 00000004 6018 1000 0000 0000 01010100 414243")));
    EXPECT_EQ(to_hex(tcp.payload()), "41 42 43");
    EXPECT_EQ(if_fwd_tcp_packet(tcp, node), relay::kSent);
    gwk_packet_free(tcp.buffer);
    EXPECT_EQ(lan.at(0).macs(), to_hex(hex("020000000002 020000000005")));
    EXPECT_EQ(lan[0].part(18, 4), "ED CB 40 00") << "TCP keeps its fragment word";
    EXPECT_EQ(lan[0].destination(), (Place{kPeerAddress, 3000}));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());

    // The packet itself is taken, whether it is sent whole, in pieces or not at all.
    auto udp = received(udp_datagram(kPeer, kPeer, rtp_packet()));
    EXPECT_EQ(if_forward_ip_packet(udp, node), relay::kSent);
    EXPECT_EQ(lan.at(1).macs(), to_hex(hex("020000000002 020909090909")));
    EXPECT_TRUE(lan[1].transport_checksum_good());
    udp = received(udp_datagram(kPeer, kPeer, long_rtp_packet(2000)));
    EXPECT_EQ(if_forward_ip_packet(udp, node), relay::kSent);
    EXPECT_EQ(lan.size(), 4U);
    udp = received(udp_datagram(kPeer, kPeer, rtp_packet()));
    node.device = relay::OutDevice::kNone;
    EXPECT_EQ(if_forward_ip_packet(udp, node), relay::kNoDevice);
}

// ---- Which packets a head admits

struct Admission {
    const char* what;
    uint32_t type;
    uint32_t ssrc;
    std::vector<uint32_t> discarded;
    std::string stream;  // a letter is a packet with that SSRC; '-' is one cut to 10 bytes, '0' one of RTP version 0
    std::string passed;
    const char* report;
};

TEST_F(Forwarding, SsrcChecks) {
    const Admission cases[] = {
        {"filter", RELAY_TYPE_SSRC_FILTER, 'A', {}, "AB-0A", "AA", "      f_ssrc: 00000041\n\r"},
        {"lock", RELAY_TYPE_SSRC_LOCK, 3, {}, "AAAABA", "AA", "      nf_ssrc: 00000041, s_cnt=3, r_cnt=3\n\r"},
        {"lock, overtaken", RELAY_TYPE_SSRC_LOCK, 3, {}, "AABBBBA", "B", "nf_ssrc: 00000042"},
        {"lock of 0", RELAY_TYPE_SSRC_LOCK, 0, {}, "ABA", "A", "s_cnt=1"},
        {"discard list",
         0,
         0,
         {'B', 'C'},
         "ABCB-D",
         "AD",
         "type: 400\n\r      d_ssrc: 00000042, discard=2\n\r      d_ssrc: 00000043, discard=1\n\r"},
        {"filter outranks the list", RELAY_TYPE_SSRC_FILTER, 'B', {'B'}, "AB", "B", "discard=0"},
        {"no check", 0, 0, {}, "A-0", "A-0", "type: 0\n\r"},
    };
    for (const Admission& row : cases) {
        SCOPED_TRACE(row.what);
        must(IOCTL_FREE_RELAY, relay_target_req{});
        must(IOCTL_DEL_RELAY, int32_t{8002});
        must(IOCTL_ADD_RELAY, head_at(lan_side(), row.type, row.ssrc));
        must(IOCTL_ADD_NODE, receive_node());
        for (const uint32_t ssrc : row.discarded)
            must(IOCTL_SET_DSSRC, relay_dssrc_req{8002, DiscardOperation::kAdd, ssrc});

        std::string passed;
        for (const char letter : row.stream) {
            Buffer packet = rtp_packet(1, letter == '0' ? 'A' : letter);
            if (letter == '-') packet.resize(10);
            if (letter == '0') packet[0] = 0;
            from_peer(packet);
            if (!dsp.empty()) passed += letter;
        }
        EXPECT_EQ(passed, row.passed);
        const auto dropped = static_cast<uint32_t>(row.stream.size() - row.passed.size());
        EXPECT_EQ(counters(lan_side()), (Counters{static_cast<uint32_t>(row.stream.size()), 0, dropped, dropped, 0}));
        EXPECT_PRED2(contains, proc("relay_ports"), row.report);
    }
}

TEST_F(Forwarding, RtcpHeadReadsItsSsrcEarlier) {
    must(IOCTL_ADD_NODE, receive_node());
    must(IOCTL_SET_SSRC, relay_ssrc_req{8002, 0x0A0B0C0D});
    must(IOCTL_SET_RELAY, relay_set_req{8002, RELAY_TYPE_RTCP | RELAY_TYPE_SSRC_FILTER});
    from_peer(hex("80 C9 0001 0A0B0C0D"));
    EXPECT_EQ(dsp.size(), 1U);
    from_peer(rtp_packet(1, 0x0A0B0C0D));
    EXPECT_TRUE(dsp.empty());
}

TEST_F(Forwarding, SourceLockLastsUntilTheLastNodeGoes) {
    const Place other_port{kPeerAddress, 4002};
    const Place other_host{kPeerAddress + 1, 4000};
    const auto admitted = [&] {
        std::vector<bool> results;
        for (const Place source : {kPeer, other_port, other_host}) {
            receive_udp(source, lan_side());
            results.push_back(!dsp.empty());
        }
        return results;
    };
    must(IOCTL_ADD_NODE, receive_node());
    must(IOCTL_SET_SRCLOCK, relay_lock_req{8002, relay_address(kPeer)});
    EXPECT_EQ(admitted(), (std::vector{true, false, false}));
    must(IOCTL_SET_SRCLOCK, relay_lock_req{8002, relay_address({kPeerAddress, 0})});
    EXPECT_EQ(admitted(), (std::vector{true, true, false}));
    EXPECT_PRED2(contains, proc("relay_ports"),
                 " 8002:          3          0          3          0          0          3          0 type: 1040\n\r"
                 "      ipf: 10.10.10.2:0\n\r");

    must(IOCTL_DEL_NODE, relay_node_del_req{8002, relay_address(lan_side())});
    must(IOCTL_ADD_NODE, receive_node());
    EXPECT_EQ(admitted(), (std::vector{true, true, true}));
}

}  // namespace
}  // namespace gw::test
