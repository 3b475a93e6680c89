#include "common/abi/netfwd_monitor.h"
#include "tests/kmod/netfwd/relay/fixture.h"

namespace gw::test {
namespace {

using Monitor = Netfwd;
using sim::kernel::write_proc;

std::string dump_of(const Buffer& frame) {
    std::string text = "packet:";
    for (const char character : to_hex(frame)) {
        if (character != ' ') text += static_cast<char>(std::tolower(character));
    }
    return text;
}

TEST_F(Monitor, CapturesTheFirstMatchUntilStopped) {
    sim::clock::set_time_of_day(1000s + 5us);
    EXPECT_EQ(write_proc("relay_dump", "ip=1"), -3);
    EXPECT_EQ(write_proc("relay_dump", "port=1" + std::string(95, ' ')), -22);
    ASSERT_EQ(write_proc("relay_dump", "port=8002 ip=a0a0afd"), 0);
    EXPECT_EQ(write_proc("relay_dump", "port=1"), -16);
    receive_udp(kPeer, lan_side(1));
    EXPECT_EQ(proc("relay_dump"), "empty");

    from_peer(hex("CAFE"));
    from_peer();
    EXPECT_EQ(proc("relay_dump"), "ip=10.10.10.253 port=8002 dest rx no dev_len= 14 time= 1000l 5l\n\r" +
                                      dump_of(ip_frame(udp_datagram(kPeer, lan_side(), hex("CAFE")))));

    ASSERT_EQ(write_proc("relay_dump", "stop"), 0);
    EXPECT_EQ(proc("relay_dump"), "empty");
    ASSERT_EQ(write_proc("relay_dump", "port=4000 src"), 0);
    receive_in_fragments(kPeer, lan_side(), Buffer(5000));
    const std::string text = proc("relay_dump");
    EXPECT_EQ(text.size() - text.find("packet:"), 7 + 2 * 3020U);
}

TEST_F(Monitor, CaptureNeedsTheBoardsOwnSideInFull) {
    must(IOCTL_ADD_NODE, transmit_node());
    enum Caught { kNothing, kReceived, kSent };
    const std::pair<const char*, Caught> cases[] = {
        {"port=50000", kNothing},           {"port=50000 ip=10000001 crypto", kReceived},
        {"src port=8002", kReceived},       {"src port=8002 ip=1", kNothing},
        {"dir=tx port=4000", kSent},        {"dir=tx port=4000 crypto", kNothing},
        {"dir=tx src port=8002", kNothing}, {"dir=tx src port=8002 ip=0x0A0A0AFD", kSent},
    };
    for (const auto& [trigger, caught] : cases) {
        ASSERT_EQ(write_proc("relay_dump", "stop"), 0);
        ASSERT_EQ(write_proc("relay_dump", trigger), 0);
        from_dsp();
        const std::string text = proc("relay_dump");
        EXPECT_EQ(text == "empty", caught == kNothing) << trigger;
        EXPECT_EQ(text.ends_with(dump_of(lan.at(0).bytes)), caught == kSent) << trigger;
    }
}

TEST_F(Monitor, ProfilingAddsUpTheTimeInTheHooks) {
    must(IOCTL_ADD_NODE, receive_node());
    sim::kernel::on_transmit(Interface::kEth1, [](Bytes) { sim::clock::advance(700ms); });
    for (const unsigned command : {IOCTL_PROF_ON, IOCTL_PROF_ON, IOCTL_PROF_ON, IOCTL_PROF_OFF}) {
        must(command, 0);
        from_peer();
    }
    EXPECT_PRED2(contains, proc("relay_stat"), "CPU: 2 100000\n\r");
}

// ---- ipdump

constexpr uint32_t kMonitorAddress = ipv4(10, 0, 0, 9);
constexpr MacAddress kMonitorMac{2, 0, 0, 0, 0, 9};

constexpr ipdump2_req mirror(uint32_t mode, uint16_t first, uint16_t last, uint8_t protocol = kProtocolUdp) {
    return {{.protocol = protocol, .mode = mode, .first_port = first, .last_port = last},
            kMonitorAddress,
            9000,
            kMonitorMac};
}

TEST_F(Monitor, MirrorsToTheMonitor) {
    must(IOCTL_ADD_NODE, receive_node());
    must(IOCTL_ADD_IPDUMP2, mirror(0x19, 8002, 8033));
    must(IOCTL_ADD_IPDUMP2, mirror(0x15, 3997, 4100));
    EXPECT_EQ(netfwd_command(IOCTL_ADD_IPDUMP2, mirror(0x05, 4100, 4200)), -302);
    EXPECT_EQ(netfwd_command(IOCTL_ADD_IPDUMP2, mirror(0x11, 1, 2)), -301);
    EXPECT_EQ(netfwd_command(IOCTL_ADD_IPDUMP2, mirror(0x15, 1, 2, kProtocolIcmp)), -300);

    from_peer();
    EXPECT_EQ(dsp.size(), 1U);
    ASSERT_EQ(lan.size(), 1U) << "by the source rule alone";
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000009 020000000005")));
    EXPECT_EQ(lan[0].source(), kPeer);
    EXPECT_EQ(lan[0].destination(), (Place{kMonitorAddress, 9003}));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    EXPECT_EQ(lan[0].payload(), rtp_packet());

    must(IOCTL_DEL_IPDUMP, mirror(0x04, 4000, 0).selector);
    EXPECT_EQ(netfwd_command(IOCTL_DEL_IPDUMP, mirror(0x04, 4000, 0).selector), -300);
    from_peer();
    EXPECT_EQ(lan.at(0).destination(), (Place{kMonitorAddress, 8002}));
    must(IOCTL_DEL_IPDUMP, mirror(0, 0, 0, kProtocolTcp).selector);
    EXPECT_EQ(proc("relay_ipdump"),
              " [protocol=udp]\n\r   mode: rx dest before_cr\n\r   ip=0.0.0.0, port=8002..8033\n\r"
              "   remote=10.0.0.9:9000, mac=02:00:00:00:00:09\n\r   dump count=1\n\r");
}

TEST_F(Monitor, MirrorsWhatIsSentButNotItsOwnCopies) {
    must(IOCTL_ADD_NODE, transmit_node());
    must(IOCTL_ADD_IPDUMP, ipdump_req{mirror(0x7A, 4000, 4000).selector, kMonitorAddress, kMonitorMac});
    from_dsp();
    ASSERT_EQ(lan.size(), 3U) << "before crypto, after crypto, and the packet";
    Frame copy = lan[0];
    EXPECT_EQ(copy.part(0, 6), to_hex(kMonitorMac));
    EXPECT_EQ(copy.destination(), kPeer);
    for (const size_t checksum_byte : {24, 25, 40, 41}) copy.bytes[checksum_byte] ^= 0xFF;
    EXPECT_TRUE(copy.ip_checksum_good() && copy.transport_checksum_good());

    lan.clear();
    const Buffer own = ip_frame(udp_datagram({kBoardAddress, 5060}, kPeer, hex("01")));
    sim::kernel::send_from_stack(own);
    ASSERT_EQ(lan.size(), 2U);
    EXPECT_EQ(lan[1].bytes, own);
}

// ---- ipblock

constexpr ipblock_rule_req subnet_rule(uint8_t list, uint16_t protocol, uint16_t port = 0, uint8_t last_host = 255) {
    return {.list = list,
            .protocol = protocol,
            .range = {port, port, ipv4(10, 1, 1, 0), ipv4(10, 1, 1, last_host), 0xFFFFFF00}};
}

TEST_F(Monitor, FilterDecisions) {
    const uint32_t near = ipv4(10, 1, 1, 7);
    const uint32_t far = ipv4(10, 1, 1, 200);
    const uint32_t outside = ipv4(10, 2, 0, 1);
    const Buffer probes[] = {
        udp_datagram({near, 1}, {kBoardAddress, 5060}, {}),
        udp_datagram({far, 1}, {kBoardAddress, 5060}, {}),
        udp_datagram({outside, 1}, {kBoardAddress, 5060}, {}),
        udp_datagram({near, 1}, {kBoardAddress, 80}, {}),
        ip_datagram(near, kBoardAddress, kProtocolIcmp, hex("0800 F7FF 0000 0000")),
    };
    const auto allow_near = subnet_rule(kAllowList, kProtocolUdp, 5060, 100);
    const auto deny_subnet = subnet_rule(kDenyList, kProtocolUdp);
    const struct {
        uint32_t order;
        std::vector<ipblock_rule_req> rules;
        const char* passed;
    } cases[] = {
        {0, {allow_near}, "y--yy"},
        {1, {allow_near}, "yyyyy"},
        {0, {deny_subnet}, "--y-y"},
        {0, {deny_subnet, allow_near}, "y---y"},
        {1, {deny_subnet, allow_near}, "--y-y"},
        {1, {subnet_rule(kDenyList, kAllProtocols, 5060)}, "--yy-"},
    };
    for (const auto& row : cases) {
        must(IOCTL_SET_IPBLOCK, row.order);
        for (const auto& rule : row.rules) must(IOCTL_ADD_IPBLOCK, rule);
        std::string passed;
        for (const Buffer& probe : probes) {
            receive(ip_frame(probe));
            passed += stack.empty() ? '-' : 'y';
        }
        EXPECT_EQ(passed, row.passed) << proc("relay_ipblock");
        for (const auto& rule : row.rules) must(IOCTL_DEL_IPBLOCK, rule);
    }

    must(IOCTL_ADD_IPBLOCK, deny_subnet);
    must(IOCTL_ADD_NODE, transmit_node());
    receive_udp({near, 1}, dsp_side());
    EXPECT_EQ(lan.size(), 1U) << "the DSP's side is exempt";
    receive(ip_frame(probes[0]), Interface::kEth1);
    EXPECT_EQ(stack.size(), 1U) << "and so is its link";
}

TEST_F(Monitor, FilterRulesAreCheckedAndListed) {
    const auto add = [](BlockRange range) {
        return netfwd_command(IOCTL_ADD_IPBLOCK, ipblock_rule_req{.range = range});
    };
    EXPECT_EQ(add({0, 0, 1, 2, 0}), -400);
    EXPECT_EQ(add({0, 0, 1, 0x100, 0xFFFFFF00}), -400);
    EXPECT_EQ(add({2, 1, 1, 2, 0xFFFFFF00}), -401);
    EXPECT_EQ(netfwd_command(IOCTL_ADD_IPBLOCK, subnet_rule(kDenyList, 3)), -402);

    const auto everything = subnet_rule(kDenyList, kAllProtocols);
    must(IOCTL_ADD_IPBLOCK, everything);
    EXPECT_EQ(netfwd_command(IOCTL_ADD_IPBLOCK, everything), -402);
    ipblock_get_req last{.index = 17};
    ASSERT_EQ(netfwd_query(IOCTL_GET_IPBLOCK, last), 0);
    EXPECT_EQ(last.rule.protocol, 255);
    EXPECT_EQ(last.rule.range, everything.range);
    EXPECT_EQ(netfwd_command(IOCTL_GET_IPBLOCK, ipblock_get_req{.index = 18}), -403);
    must(IOCTL_DEL_IPBLOCK, everything);
    EXPECT_EQ(netfwd_command(IOCTL_DEL_IPBLOCK, everything), -403);

    must(IOCTL_ADD_IPBLOCK, subnet_rule(kAllowList, kProtocolUdp, 5060));
    must(IOCTL_ADD_IPBLOCK, subnet_rule(kAllowList, kProtocolIcmp));
    receive_udp({ipv4(10, 1, 1, 7), 1}, {kBoardAddress, 5060});
    EXPECT_EQ(proc("relay_ipblock"),
              "order= deny-to-allow\n\r[ALLOW]\n\r"
              "prot target-port  source-ip                        netmask         hit-count\n\r"
              "1    0..0         10.1.1.0..10.1.1.255             255.255.255.0   0\n\r"
              "udp  5060..5060   10.1.1.0..10.1.1.255             255.255.255.0   1\n\r");
}

// ---- ipwatch

TEST_F(Monitor, WatchRecordsProbesAndClaims) {
    const MacAddress other{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const Buffer probe = arp_frame({ArpPacket::kRequest, other, 0, {}, kBoardAddress});
    sim::clock::set_time_of_day(1709251199s);
    receive(probe);
    ASSERT_EQ(write_proc("ipwatch", "op=config arp"), 0);

    receive(probe);
    receive(probe);
    EXPECT_EQ(stack.size(), 1U);
    sim::clock::advance(1s);
    receive(arp_frame({ArpPacket::kRequest, kPeerMac, kBoardAddress, {}, kPeerAddress}));
    receive(arp_frame({ArpPacket::kRequest, other, kPeerAddress, {}, kBoardAddress}));
    receive(arp_frame({ArpPacket::kReply, other, kBoardAddress, {}, kBoardAddress}));
    receive(arp_frame({ArpPacket::kRequest, other, kBoardAddress, {}, ipv4(224, 0, 0, 5)}));
    EXPECT_EQ(proc("ipwatch"),
              "IPWATCH rev.0\n\r config: arp_req\n\r total arp_req=4\n\r total count=2\n\rIPWATCH DETECTED:\n\r"
              " [0000] ip=10.10.10.253 mac=02:00:00:00:00:02\n\r        dev=eth0 pkt=arp_req\n\r"
              "        time=24/03/01 00:00:00\n\r"
              " [0001] ip=10.10.10.253 mac=00:11:22:33:44:55\n\r        dev=eth0 pkt=rfc2131\n\r"
              "        time=24/02/29 23:59:59\n\r");

    ipwatch_detect record;
    ASSERT_EQ(netfwd_query(IOCTL_GET_IPWATCH, record), 0);
    ASSERT_EQ(netfwd_query(IOCTL_GET_IPWATCH, record), 0);
    EXPECT_EQ(to_hex(bytes_of(record).first(9)), to_hex(hex("02000000 6574683000")));
    EXPECT_EQ(to_hex(bytes_of(record).subspan(36, 20)), to_hex(hex("7F1AE165 00000000 FD0A0A0A 06 001122334455 00")));
    EXPECT_EQ(netfwd_query(IOCTL_GET_IPWATCH, record), -1);

    for (uint8_t host = 0; host < 120; ++host)
        receive(arp_frame({ArpPacket::kRequest, {2, host}, 0, {}, kBoardAddress}));
    EXPECT_PRED2(contains, proc("ipwatch"), "count=100\n\rIPWATCH DETECTED:\n\r [0000] ip=10.10.10.253 mac=02:77:");

    must(IOCTL_SET_IPWATCH, 0);
    EXPECT_EQ(netfwd_query(IOCTL_GET_IPWATCH, record), -1);
    must(IOCTL_SET_IPWATCH, kWatchOn | kWatchArp);
    receive(probe);
    EXPECT_EQ(netfwd_query(IOCTL_GET_IPWATCH, record), 0);
    EXPECT_EQ(proc("ipwatch"), "(no file)");
}

}  // namespace
}  // namespace gw::test
