#include "tests/kmod/netfwd/proxy/fixture.h"

namespace gw::test {
namespace {

constexpr Place kGatekeeper{kSipServer.address, 1720};
constexpr Place kRasServer{kSipServer.address, 1719};
constexpr Place kCaller{kSipServer.address, 40000};

// Client n has its own RAS ports, 13000 + 10n to 13009 + 10n; the TCP ports are the same for all.
std::string h323_registration(unsigned n, std::string_view protocol, uint16_t server_port, unsigned max_sessions = 2) {
    const auto number = [](unsigned value) { return std::to_string(value); };
    return "REGISTER h323:registry@10.10.10.60 SIP/2.0\r\nServer-Protocol: " + std::string{protocol} +
           "\r\nServer-Port: " + number(server_port) + "\r\nContent-Length: " + number(max_sessions) +
           "\r\nACT_Direction: txrx\r\nSig-Port: 1720\r\nStart-TcpSigPort: 11000\r\nEnd-TcpSigPort: 11009\r\n"
           "Start-TcpFwdPort: 12000\r\nEnd-TcpFwdPort: 12009\r\nStart-UdpRasPort: " +
           number(13000 + 10 * n) + "\r\nEnd-UdpRasPort: " + number(13009 + 10 * n) + "\r\n\r\n";
}

class H323Proxy : public Proxy {
protected:
    void SetUp() override {
        Proxy::SetUp();
        must(IOCTL_PRX_SIGSVR,
             prx_sigsvr_req{kProxyAdd, kServerH323, kProtocolTcp, {}, relay_address(kGatekeeper, kServerMac)});
        must(IOCTL_PRX_SIGSVR,
             prx_sigsvr_req{kProxyAdd, kServerH323, kProtocolUdp, {}, relay_address(kRasServer, kServerMac)});
        for (unsigned n = 0; n < 2; ++n) {
            for (const auto& [protocol, port] : {std::pair{"tcp", kGatekeeper.port}, {"udp", kRasServer.port}}) {
                from_client(n, h323_registration(n, protocol, port), {kSipServer.address, 5060});
                ASSERT_TRUE(lan.empty() && stack.empty()) << "a registration is spent";
            }
        }
    }

    void from_caller(uint8_t flags, uint32_t sequence, uint32_t acknowledgement, Bytes data = {}, Place from = kCaller,
                     uint16_t port = 1720) {
        tcp_from(from, kServerMac, {kBoardAddress, port}, flags, sequence, acknowledgement, data);
    }
    void from_called(unsigned n, uint8_t flags, uint32_t sequence, uint32_t acknowledgement, Bytes data = {},
                     Place to = kCaller, uint16_t port = 1720) {
        tcp_from(client_place(n, port), client_mac(n), to, flags, sequence, acknowledgement, data);
    }

    // A call from the gatekeeper's side that client n answers; the handshake ends with the caller's ACK.
    void open_call(unsigned n, Place from = kCaller) {
        from_caller(kSyn, 100, 0, {}, from);
        from_called(n, kSyn | kAck, 500, 101, {}, from);
        from_caller(kAck, 101, 501, {}, from);
    }

    static std::string client_line(unsigned n) {
        const std::string text = report("proxy_signal");
        const size_t at = text.find("ip=10.10.10.7" + std::to_string(1 + n) + ", port=1720");
        if (at == std::string::npos) return "(none)";
        const size_t counts = text.find("max_ch=", at);
        return text.substr(counts, text.find('\n', counts) - counts);
    }
};

TEST_F(H323Proxy, RelaysACallToTheLeastLoadedClientAndEndsItAfterItsFin) {
    from_caller(kSyn, 100, 0);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000100 020000000005")));
    EXPECT_EQ(lan[0].source(), kCaller) << "the client sees the caller as it is";
    EXPECT_EQ(lan[0].destination(), client_place(0, 1720));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");

    // The caller sees the proxy's address with the client's port. The proxy has no MAC for it: routing finds it.
    from_called(0, kSyn | kAck, 500, 101);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].part(12, 2), "08 06");
    receive(arp_frame({ArpPacket::kReply, kServerMac, kSipServer.address, kBoardMac, kBoardAddress}));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000060 020000000005")));
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 1720}));
    EXPECT_EQ(lan[0].destination(), kCaller);
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());

    from_caller(kAck, 101, 501);
    const Buffer setup = hex("0800 0101 05 04 0388 90 A5");
    from_called(0, kAck | 0x08, 501, 101, setup);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(Buffer(lan[0].bytes.begin() + 54, lan[0].bytes.end()), setup);
    EXPECT_TRUE(lan[0].transport_checksum_good());
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=1");

    // The next call goes to the other client.
    open_call(1, {kSipServer.address, 40002});
    EXPECT_EQ(lan.size(), 1U);
    EXPECT_EQ(client_line(1), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");

    // An established connection has no timer.
    pass_time(100000);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=1");

    from_caller(kFin | kAck, 101, 508);
    from_called(0, kAck, 508, 102);
    from_called(0, kFin | kAck, 508, 102);
    from_caller(kAck, 102, 509);
    EXPECT_TRUE(contains(report("proxy_signal detail"), "      l_st=fin_local\n\r      r_st=fin_remote\n\r"));
    pass_time(1000);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=1");
    pass_time(1);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=0, peak_ch=1, RUN, serviced=1, answered=1");
}

TEST_F(H323Proxy, AResetEndsTheConnectionAfter800Ticks) {
    open_call(0);
    from_caller(kRst, 101, 0);
    EXPECT_EQ(lan.size(), 1U);
    pass_time(800);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");
    pass_time(1);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=0, peak_ch=1, RUN, serviced=1, answered=0");
    EXPECT_FALSE(contains(report("proxy_signal detail"), "(session 0"));
}

TEST_F(H323Proxy, ASilentClientIsBlockedAndSkippedUntilItIsHeardAgain) {
    from_caller(kSyn, 100, 0);
    pass_time(600);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");
    pass_time(1);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=0, peak_ch=1, BLOCKED, serviced=1, answered=0");

    // Client 1 has the lower load only because client 0 is skipped.
    open_call(1);
    from_caller(kSyn, 300, 0, {}, {kSipServer.address, 40004});
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].destination(), client_place(1, 1720));

    from_called(0, kSyn, 900, 0, {}, {kSipServer.address, 1720}, 11001);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=2, answered=0");
}

TEST_F(H323Proxy, AnH245ConnectionGoesToTheOwnerOfItsPortAndIsNoCall) {
    // The caller knows client 1's H.245 port only from client 1; the range is the same for both here.
    from_caller(kSyn, 100, 0, {}, kCaller, 12005);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].destination(), client_place(0, 12005));
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=0, peak_ch=0, RUN, serviced=0, answered=0");

    // No client has this port.
    from_caller(kSyn, 100, 0, {}, kCaller, 14000);
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.size(), 1U);
}

TEST_F(H323Proxy, AStraySegmentOpensASessionThatEndsByItself) {
    from_caller(kAck, 100, 7);
    EXPECT_EQ(lan.size(), 1U);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");
    pass_time(2001);
    EXPECT_EQ(client_line(0), "max_ch=2, act_ch=0, peak_ch=1, RUN, serviced=1, answered=0");
}

TEST_F(H323Proxy, ARegistrationAgainEndsTheClientsConnections) {
    open_call(0);
    open_call(1, {kSipServer.address, 40002});
    from_client(0, h323_registration(0, "tcp", 1720, 5), {kSipServer.address, 5060});
    EXPECT_EQ(client_line(0), "max_ch=5, act_ch=0, peak_ch=1, RUN, serviced=1, answered=0");
    EXPECT_EQ(client_line(1), "max_ch=2, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0");

    // The server's further segments of the ended connection are a new call.
    from_caller(kAck, 101, 501);
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].destination(), client_place(0, 1720));
}

TEST_F(H323Proxy, RelaysRasOnceEachWay) {
    from_host(client_place(1, 13012), client_mac(1), kRasServer, hex("2A 00 01"));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000060 020000000005")));
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 13012}));
    EXPECT_EQ(lan[0].destination(), kRasServer);
    EXPECT_EQ(lan[0].payload(), hex("2A 00 01"));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    EXPECT_TRUE(stack.empty());

    from_host(kRasServer, kServerMac, {kBoardAddress, 13012}, hex("2B 00 01"));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000101 020000000005")));
    EXPECT_EQ(lan[0].source(), kRasServer);
    EXPECT_EQ(lan[0].destination(), client_place(1, 13012));
    EXPECT_EQ(lan[0].payload(), hex("2B 00 01"));
    EXPECT_TRUE(stack.empty());

    // No client has the port.
    from_host(kRasServer, kServerMac, {kBoardAddress, 14000}, hex("2B 00 02"));
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.size(), 1U);
}

TEST_F(H323Proxy, RegistrationsNeedEveryFieldAndAServerOfTheirKind) {
    std::string without_sig_port = h323_registration(2, "tcp", 1720);
    without_sig_port.erase(without_sig_port.find("Sig-Port: 1720\r\n"), 16);
    std::string large_port = h323_registration(2, "tcp", 1720);
    large_port.replace(large_port.find("End-TcpSigPort: 11009"), 21, "End-TcpSigPort: 65536");
    must(IOCTL_PRX_SIGSVR, sip_server(0, {kSipServer.address, 5070}));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no Sig-Port", without_sig_port},
        {"a port above 65535", large_port},
        {"no server at that port", h323_registration(2, "tcp", 1721)},
        {"a SIP server of the other kind", h323_registration(2, "udp", 5070)},
        {"a maximum of 0", h323_registration(2, "tcp", 1720, 0)},
    };
    for (const auto& row : cases) {
        from_client(2, row.text, {kSipServer.address, 5060});
        EXPECT_EQ(client_line(2), "(none)") << row.what;
    }
    EXPECT_FALSE(contains(report("proxy_signal"), "ip=10.10.10.73")) << report("proxy_signal");
}

TEST_F(H323Proxy, StoppingWithLiveSessionsLeavesNothingBehind) {
    open_call(0);
    from_caller(kSyn, 100, 0, {}, {kSipServer.address, 40002}, 12001);
    must(IOCTL_PRX_TCPCLI, prx_tcpcli_req{{.operation = kProxyDelete,
                                           .server_type = kProtocolTcp,
                                           .server = relay_address(kGatekeeper),
                                           .client = relay_address(client_place(1, 1720))}});
    open_call(0, {kSipServer.address, 40004});
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop});
    must(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, relay_address({kBoardAddress, 0}, kBoardMac)});
    from_caller(kAck, 101, 501);
    EXPECT_TRUE(lan.empty());
}

}  // namespace
}  // namespace gw::test
