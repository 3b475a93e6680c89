#include <functional>

#include "tests/kmod/netfwd/proxy/fixture.h"

namespace gw::test {
namespace {

class ProxyCommands : public Proxy {
protected:
    static prx_sipcli_req sip_client(unsigned n, uint16_t max_sessions = 4, int32_t order = kNoOrder,
                                     ClientDirection direction = ClientDirection::kTxRx, Place server = kSipServer) {
        return {.operation = kProxyAdd,
                .server_type = kProtocolUdp,
                .direction = direction,
                .order = order,
                .max_sessions = max_sessions,
                .server = relay_address(server),
                .client = relay_address(client_place(n), client_mac(n))};
    }
    static prx_sipcli_req removal(prx_sipcli_req request) {
        request.operation = kProxyDelete;
        return request;
    }
    static prx_sigfwd_req forward(uint32_t operation, uint8_t protocol, PortBounds ports) {
        return {operation, protocol, {}, ipv4(10, 10, 10, 5), ports, {2, 0, 0, 0, 0, 9}};
    }
};

TEST_F(ProxyCommands, RefuseWhatTheStateOrTheTablesForbid) {
    const prx_sigsvr_req h323{kProxyAdd, kServerH323, kProtocolTcp, {}, relay_address({kSipServer.address, 1720})};
    const prx_medcli_req media_client{kProxyAdd, relay_address(client_place(0), client_mac(0)), {5000, 5100}};
    const struct {
        const char* what;
        unsigned command;
        std::function<long()> run;
        long result;
    } cases[] = {
        {"start while running", IOCTL_PRX_SIGNAL,
         [] { return netfwd_command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart}); }, kSignalWrongState},
        {"a server", IOCTL_PRX_SIGSVR, [] { return netfwd_command(IOCTL_PRX_SIGSVR, sip_server()); }, 0},
        {"the same server", IOCTL_PRX_SIGSVR, [] { return netfwd_command(IOCTL_PRX_SIGSVR, sip_server()); },
         kServerExists},
        {"an H.323 server", IOCTL_PRX_SIGSVR, [&] { return netfwd_command(IOCTL_PRX_SIGSVR, h323); }, 0},
        {"a client", IOCTL_PRX_SIPCLI, [] { return netfwd_command(IOCTL_PRX_SIPCLI, sip_client(0)); }, 0},
        {"the same client", IOCTL_PRX_SIPCLI, [] { return netfwd_command(IOCTL_PRX_SIPCLI, sip_client(0)); },
         kClientExists},
        {"a client of a server that is not there", IOCTL_PRX_SIPCLI,
         [] {
             return netfwd_command(IOCTL_PRX_SIPCLI, sip_client(1, 4, 0, ClientDirection::kRx, {1, 5060}));
         },
         kServerNotFound},
        {"a SIP client of the H.323 server", IOCTL_PRX_SIPCLI,
         [] {
             prx_sipcli_req request = sip_client(1, 4, 0, ClientDirection::kRx, {kSipServer.address, 1720});
             request.server_type = kProtocolTcp;
             return netfwd_command(IOCTL_PRX_SIPCLI, request);
         },
         kServerNotFound},
        {"an H.323 client of the SIP server", IOCTL_PRX_TCPCLI,
         [] {
             return netfwd_command(IOCTL_PRX_TCPCLI, prx_tcpcli_req{sip_client(1), {1720, 1721}});
         },
         kServerNotFound},
        {"deleting a client that is not there", IOCTL_PRX_SIPCLI,
         [] { return netfwd_command(IOCTL_PRX_SIPCLI, removal(sip_client(2))); }, kClientNotFound},
        {"deleting a server that is not there", IOCTL_PRX_SIGSVR,
         [] {
             return netfwd_command(IOCTL_PRX_SIGSVR,
                                   prx_sigsvr_req{kProxyDelete, 0, kProtocolUdp, {}, relay_address({1, 2})});
         },
         kServerNotFound},
        {"a media client while the media proxy is stopped", IOCTL_PRX_MEDCLI,
         [&] { return netfwd_command(IOCTL_PRX_MEDCLI, media_client); }, kMediaWrongState},
        {"a hardware address while the media proxy is stopped", IOCTL_PRX_HWADDR,
         [] { return netfwd_command(IOCTL_PRX_HWADDR, prx_medhw_req{}); }, kMediaWrongState},
        {"stopping the media proxy while it is stopped", IOCTL_PRX_MEDIA,
         [] { return netfwd_command(IOCTL_PRX_MEDIA, prx_media_req{kProxyStop}); }, kMediaWrongState},
        {"starting the media proxy", IOCTL_PRX_MEDIA,
         [] {
             return netfwd_command(IOCTL_PRX_MEDIA,
                                   prx_media_req{kProxyStart, relay_address({kBoardAddress, 5060}, kBoardMac)});
         },
         0},
        {"a media client", IOCTL_PRX_MEDCLI, [&] { return netfwd_command(IOCTL_PRX_MEDCLI, media_client); }, 0},
        {"the same media client", IOCTL_PRX_MEDCLI, [&] { return netfwd_command(IOCTL_PRX_MEDCLI, media_client); },
         kMediaClientExists},
        {"a media client whose range ends before it starts", IOCTL_PRX_MEDCLI,
         [] {
             return netfwd_command(IOCTL_PRX_MEDCLI,
                                   prx_medcli_req{kProxyAdd, relay_address(client_place(1)), {6000, 5999}});
         },
         kMediaNoMemory},
        {"deleting a media client that is not there", IOCTL_PRX_MEDCLI,
         [] {
             return netfwd_command(IOCTL_PRX_MEDCLI, prx_medcli_req{kProxyDelete, relay_address({1, 5000})});
         },
         kMediaClientNotFound},
        {"a hardware address operation 2", IOCTL_PRX_HWADDR,
         [] { return netfwd_command(IOCTL_PRX_HWADDR, prx_medhw_req{2}); }, kHardwareBadOperation},
        {"deleting a hardware address that is not there", IOCTL_PRX_HWADDR,
         [] { return netfwd_command(IOCTL_PRX_HWADDR, prx_medhw_req{kProxyDelete}); }, kHardwareNotFound},
        {"unknown commands", 53,
         [] { return sim::kernel::ioctl(kNetfwdMajor, 53) + sim::kernel::ioctl(kNetfwdMajor, 54); },
         2 * kProxyUnknownCommand},
        {"command 99", 99, [] { return sim::kernel::ioctl(kNetfwdMajor, 99); }, kProxyUnknownCommand},
        {"stop", IOCTL_PRX_SIGNAL, [] { return netfwd_command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop}); }, 0},
        {"stop again", IOCTL_PRX_SIGNAL, [] { return netfwd_command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop}); },
         kSignalWrongState},
        {"a server while stopped", IOCTL_PRX_SIGSVR, [] { return netfwd_command(IOCTL_PRX_SIGSVR, sip_server()); },
         kSignalWrongState},
        {"a client while stopped", IOCTL_PRX_SIPCLI, [] { return netfwd_command(IOCTL_PRX_SIPCLI, sip_client(0)); },
         kSignalWrongState},
        {"an H.323 client while stopped", IOCTL_PRX_TCPCLI,
         [] { return netfwd_command(IOCTL_PRX_TCPCLI, prx_tcpcli_req{}); }, kSignalWrongState},
        {"a forward entry while stopped", IOCTL_PRX_SIGFWD,
         [] {
             return netfwd_command(IOCTL_PRX_SIGFWD, forward(kProxyAdd, kProtocolTcp, {1720, 1730}));
         },
         0},
    };
    for (const auto& row : cases) EXPECT_EQ(row.run(), row.result) << row.what << ", command " << row.command;
}

TEST_F(ProxyCommands, StoreClientsAsTheControllerGivesThem) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    must(IOCTL_PRX_SIGSVR, sip_server(0, {kSipServer.address, 5070}));
    must(IOCTL_PRX_SIPCLI, sip_client(0, 4, -5, ClientDirection{7}));
    must(IOCTL_PRX_SIPCLI, sip_client(1, 4, 5));
    // The same address in another server keeps the capture entry's maximum.
    must(IOCTL_PRX_SIPCLI, sip_client(0, 9, 0, ClientDirection::kRx, {kSipServer.address, 5070}));

    std::string text = report("proxy_signal");
    EXPECT_TRUE(contains(text,
                         "[0] signal server info\n\r  type=sip, ip=10.10.10.60, port=5060, seize=RR\n\r"
                         "     mac=02:00:00:00:00:60\n\r  [clients info]\n\r    (client 0)\n\r"
                         "     ip=10.10.10.72, port=5060, dir=txrx, order=5\n\r     mac=02:00:00:00:01:01\n\r"
                         "     max_ch=4, act_ch=0, peak_ch=0, RUN, serviced=0, answered=0\n\r    (client 1)\n\r"
                         "     ip=10.10.10.71, port=5060, dir=txrx, order=-1\n\r"))
        << text;
    EXPECT_TRUE(contains(text,
                         "     ip=10.10.10.71, port=5060, dir=rx, order=0\n\r     mac=02:00:00:00:01:00\n\r"
                         "     max_ch=4, act_ch=0"))
        << text;

    // Deleting one of the two clients of the address keeps the entry; deleting both ends it.
    must(IOCTL_PRX_SIPCLI, removal(sip_client(0)));
    must(IOCTL_PRX_SIPCLI, sip_client(0, 7));
    EXPECT_TRUE(contains(report("proxy_signal"),
                         "ip=10.10.10.71, port=5060, dir=txrx, order=-1\n\r"
                         "     mac=02:00:00:00:01:00\n\r     max_ch=4,"));
    must(IOCTL_PRX_SIPCLI, removal(sip_client(0)));
    must(IOCTL_PRX_SIPCLI, removal(sip_client(0, 9, 0, ClientDirection::kRx, {kSipServer.address, 5070})));
    must(IOCTL_PRX_SIPCLI, sip_client(0, 7));
    text = report("proxy_signal");
    EXPECT_TRUE(contains(text, "dir=txrx, order=-1\n\r     mac=02:00:00:00:01:00\n\r     max_ch=7,")) << text;
}

TEST_F(ProxyCommands, DeletingAClientOrAServerEndsItsSessions) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    must(IOCTL_PRX_SIPCLI, sip_client(0));
    must(IOCTL_PRX_SIPCLI, sip_client(1));
    // Client 0 calls itself through the server, and is master; then client 1 joins a call of its own as slave.
    from_client(0, sip_request("INVITE", {.call_id = "one", .from_tag = "a"}));
    from_client(1, sip_request("INVITE", {.call_id = "two", .from_tag = "b"}));
    from_client(0, sip_request("INVITE", {.call_id = "two", .from_tag = "b"}));

    must(IOCTL_PRX_SIPCLI, removal(sip_client(0)));
    std::string text = report("proxy_signal detail");
    EXPECT_FALSE(contains(text, "cid=one")) << text;
    EXPECT_TRUE(contains(text, "cid=two\n\r")) << text;
    EXPECT_TRUE(contains(text, "max_ch=4, act_ch=1")) << text;

    // The server goes with its client and its session. The capture entry of the client's address stays, and has
    // given the session's count back: in a new server its client is as free as a new one.
    must(IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyDelete, 0, kProtocolUdp, {}, relay_address(kSipServer)});
    EXPECT_EQ(report("proxy_signal"), "");
    must(IOCTL_PRX_SIGSVR, sip_server());
    must(IOCTL_PRX_SIPCLI, sip_client(1, 3));
    must(IOCTL_PRX_SIPCLI, sip_client(2, 3));
    EXPECT_TRUE(contains(report("proxy_signal"),
                         "ip=10.10.10.72, port=5060, dir=txrx, order=-1\n\r"
                         "     mac=02:00:00:00:01:01\n\r     max_ch=4, act_ch=0"));
    from_server(sip_request("INVITE", {.call_id = "three"}));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].destination(), client_place(1));
}

TEST_F(ProxyCommands, KeepForwardEntriesApart) {
    const struct {
        const char* what;
        prx_sigfwd_req request;
        int result;
    } cases[] = {
        {"a range", forward(kProxyAdd, kProtocolTcp, {1720, 1730}), 0},
        {"its last port in the range", forward(kProxyAdd, kProtocolTcp, {1700, 1725}), kForwardOverlaps},
        {"its first port in the range", forward(kProxyAdd, kProtocolTcp, {1730, 1740}), kForwardOverlaps},
        {"the same range for UDP", forward(kProxyAdd, kProtocolUdp, {1720, 1730}), 0},
        {"ICMP", forward(kProxyAdd, kProtocolIcmp, {1, 2}), kForwardBadProtocol},
        {"deleting a port that no range holds", forward(kProxyDelete, kProtocolTcp, {1731, 0}), kForwardNotFound},
        {"deleting by a port inside", forward(kProxyDelete, kProtocolTcp, {1725, 0}), 0},
    };
    for (const auto& row : cases) EXPECT_EQ(netfwd_command(IOCTL_PRX_SIGFWD, row.request), row.result) << row.what;
    EXPECT_EQ(report("proxy_forward"),
              "[] signal forward info\n\r"
              "  prot=udp, ip=10.10.10.5, start_port=1720, end_port=1730 -> 02:00:00:00:00:09\n\r");
    must(IOCTL_PRX_SIGFWD, forward(kProxyDelete, kProtocolUdp, {1720, 0}));
    EXPECT_EQ(report("proxy_forward"), "[] no signal forward info!\n\r");
}

TEST_F(ProxyCommands, ForwardEntriesRedirectTheBoardsOwnPackets) {
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop});
    must(IOCTL_PRX_SIGFWD,
         prx_sigfwd_req{kProxyAdd, kProtocolTcp, {}, kBoardAddress, {1720, 1730}, {2, 0, 0, 0, 0, 9}});
    const auto send = [this](Place from, Place to) {
        lan = {};
        const Buffer segment = tcp_segment(from, to, kSyn, 1, 0);
        sim::kernel::send_from_stack(ethernet_frame({kPeerMac, kBoardMac, kEtherTypeIpv4},
                                                    ip_datagram(from.address, to.address, kProtocolTcp, segment)));
    };
    send({kBoardAddress, 1725}, kPeer);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000009 020000000005")));
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 1725}));
    EXPECT_EQ(lan[0].destination(), kPeer);
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());

    // Another port goes its own way; a connection of the board with itself goes on as well.
    send({kBoardAddress, 1731}, kPeer);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000002 020000000005")));
    send({kBoardAddress, 1725}, {kBoardAddress, 80});
    EXPECT_EQ(lan.size(), 2U);
}

TEST_F(ProxyCommands, TellWhetherTraceTextIsWaiting) {
    uint32_t waiting = 7;
    EXPECT_EQ(netfwd_query(IOCTL_PRX_TRCCOUNT, waiting), 0);
    EXPECT_EQ(waiting, 0U);
    EXPECT_EQ(sim::kernel::ioctl(kNetfwdMajor, IOCTL_PRX_TRCCOUNT), 0) << "with nowhere to write to";

    set_trace(1);
    must(IOCTL_PRX_SIGSVR, sip_server());
    register_client(0, 4);
    EXPECT_EQ(netfwd_query(IOCTL_PRX_TRCCOUNT, waiting), 0);
    EXPECT_EQ(waiting, 1U);
    EXPECT_TRUE(contains(proc("proxy_trace"), " s ->: add a new client\n\r"));
    EXPECT_EQ(netfwd_query(IOCTL_PRX_TRCCOUNT, waiting), 0);
    EXPECT_EQ(waiting, 0U);
}

TEST_F(ProxyCommands, SurviveTheRelaysClose) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    must(IOCTL_PRX_SIPCLI, sip_client(0));
    sim::kernel::release(kNetfwdMajor);
    ASSERT_EQ(sim::kernel::open(kNetfwdMajor), 0);
    EXPECT_TRUE(contains(report("proxy_signal"), "ip=10.10.10.71"));
}

TEST_F(ProxyCommands, ALackOfMemoryLeavesTheTablesAsTheyWere) {
    must(IOCTL_PRX_SIGSVR, sip_server());
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop});
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, relay_address({kBoardAddress, 0}, kBoardMac)});
    must(IOCTL_PRX_MEDIA, prx_media_req{kProxyStart, relay_address({kBoardAddress, 5060}, kBoardMac)});
    const prx_sigsvr_req h323{kProxyAdd, kServerH323, kProtocolTcp, {}, relay_address({kSipServer.address, 1720})};
    const struct {
        const char* what;
        std::function<long()> run;
        long result;
        int allocations;  // that the command makes when it succeeds
    } cases[] = {
        {"a server", [] { return netfwd_command(IOCTL_PRX_SIGSVR, sip_server()); }, kSignalNoMemory, 1},
        {"an H.323 server and its session table", [&] { return netfwd_command(IOCTL_PRX_SIGSVR, h323); },
         kSignalNoMemory, 2},
        {"a forward entry",
         [] {
             return netfwd_command(IOCTL_PRX_SIGFWD, forward(kProxyAdd, kProtocolTcp, {1, 2}));
         },
         kSignalNoMemory, 1},
        {"a media client",
         [] {
             return netfwd_command(IOCTL_PRX_MEDCLI,
                                   prx_medcli_req{kProxyAdd, relay_address(client_place(0)), {5000, 5100}});
         },
         kMediaNoMemory, 2},
        {"a hardware address",
         [] {
             return netfwd_command(IOCTL_PRX_HWADDR, prx_medhw_req{kProxyAdd, relay_address(client_place(0))});
         },
         kMediaNoMemory, 1},
    };
    for (const auto& row : cases) {
        for (int allowed = 0; allowed < row.allocations; ++allowed) {
            sim::kernel::fail_allocations_after(allowed);
            EXPECT_EQ(row.run(), row.result) << row.what;
            sim::kernel::fail_allocations_after(-1);
        }
    }
    must(IOCTL_PRX_SIGSVR, sip_server());
    EXPECT_EQ(report("proxy_signal"),
              "-------------------------------------------------\n\r[0] signal server info\n\r"
              "  type=sip, ip=10.10.10.60, port=5060, seize=RR\n\r     mac=02:00:00:00:00:60\n\r");
    EXPECT_EQ(report("proxy_forward"), "[] no signal forward info!\n\r");
    EXPECT_EQ(report("proxy_media"), "");
}

}  // namespace
}  // namespace gw::test
