#include "tests/kmod/netfwd/proxy/fixture.h"

namespace gw::test {
namespace {

constexpr Place kMediaProxy{kBoardAddress, 5060};
constexpr MacAddress kMediaMac{2, 0, 0, 0, 0, 0x33};

std::string media_registration(unsigned first, unsigned last) {
    return "REGISTER media:registry@10.10.10.253 SIP/2.0\r\nStart-Port: " + std::to_string(first) +
           "\r\nEnd-Port: " + std::to_string(last) + "\r\n\r\n";
}

std::string hwaddr_registration(std::string_view address, std::string_view mac, std::string_view lifetime = {}) {
    std::string text = "REGISTER hwaddr:registry@10.10.10.253 SIP/2.0\r\nipv4: " + std::string{address} +
                       "\r\nhwaddr: " + std::string{mac} + "\r\n";
    if (!lifetime.empty()) text += "cache-to: " + std::string{lifetime} + "\r\n";
    return text + "\r\n";
}

class MediaProxy : public Proxy {
protected:
    void SetUp() override {
        Proxy::SetUp();
        must(IOCTL_PRX_MEDIA, prx_media_req{kProxyStart, relay_address(kMediaProxy, kMediaMac)});
    }

    void registers(std::string_view text) {
        from_client(0, text, kMediaProxy);
        EXPECT_TRUE(lan.empty() && stack.empty()) << "a registration is spent";
    }
};

TEST_F(MediaProxy, CarriesRtpBothWaysThroughTheProxysAddress) {
    registers(media_registration(20000, 20100));
    registers(hwaddr_registration("10.10.10.2", "02:00:00:00:00:02"));

    from_host(kPeer, kPeerMac, {kBoardAddress, 20004}, rtp_packet(1));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000100 020000000033")));
    EXPECT_EQ(lan[0].source(), kPeer);
    EXPECT_EQ(lan[0].destination(), client_place(0, 20004));
    EXPECT_EQ(lan[0].payload(), rtp_packet(1));
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    EXPECT_TRUE(stack.empty());

    from_host(client_place(0, 20004), client_mac(0), kPeer, rtp_packet(2));
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000002 020000000033")));
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 20004}));
    EXPECT_EQ(lan[0].destination(), kPeer);
    EXPECT_TRUE(lan[0].ip_checksum_good() && lan[0].transport_checksum_good());
    from_host(client_place(0, 20004), client_mac(0), kPeer, rtp_packet(3));

    EXPECT_EQ(report("proxy_media"),
              "[0] media client info\n\r  ip=10.10.10.71, start_port=20000, end_port=20100\n\r"
              "     mac=02:00:00:00:01:00\n\r  t_rx=1, t_tx=2\n\r");
    EXPECT_TRUE(contains(report("proxy_media detail"), "  port(20004), rx=1, tx=2\n\r"));

    // Packets that are not the media proxy's.
    const struct {
        const char* what;
        Place from;
        Place to;
    } declined[] = {
        {"from the proxy itself", kMediaProxy, kPeer},
        {"to a port that no client has", kPeer, {kBoardAddress, 20200}},
        {"to another address", kPeer, {ipv4(10, 10, 10, 9), 20004}},
    };
    for (const auto& row : declined) {
        from_host(row.from, kPeerMac, row.to, rtp_packet());
        EXPECT_TRUE(lan.empty()) << row.what;
        EXPECT_EQ(stack.size(), 1U) << row.what;
    }

    // Stopped, it lets everything pass, and forgets its clients.
    must(IOCTL_PRX_MEDIA, prx_media_req{kProxyStop});
    from_host(kPeer, kPeerMac, {kBoardAddress, 20004}, rtp_packet(4));
    EXPECT_TRUE(lan.empty());
    EXPECT_EQ(stack.size(), 1U);
    EXPECT_EQ(report("proxy_media"), "");
}

TEST_F(MediaProxy, RegistrationsUpdateAClientInPlace) {
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"a start port of 0", media_registration(0, 10)},
        {"an end before the start", media_registration(20, 10)},
        {"a port above 65535", media_registration(20000, 65536)},
    };
    for (const auto& row : refused) registers(row.text);
    EXPECT_EQ(report("proxy_media"), "") << "none of these made a client";

    registers(media_registration(20000, 20009));
    from_host(kPeer, kPeerMac, {kBoardAddress, 20001}, rtp_packet());
    registers(media_registration(20002, 20003));
    EXPECT_EQ(report("proxy_media"),
              "[0] media client info\n\r  ip=10.10.10.71, start_port=20002, end_port=20003\n\r"
              "     mac=02:00:00:00:01:00\n\r  t_rx=0, t_tx=0\n\r");

    // Without memory for the new range the client keeps its old one.
    sim::kernel::fail_allocations_after(1);  // the packet's
    from_client(0, media_registration(20002, 20090), kMediaProxy);
    sim::kernel::fail_allocations_after(-1);
    EXPECT_TRUE(contains(report("proxy_media"), "start_port=20002, end_port=20003"));
}

TEST_F(MediaProxy, TheHardwareCacheForgetsItsEntriesInTime) {
    registers(media_registration(20000, 20100));
    registers(hwaddr_registration("10.10.10.2", "02:00:00:00:00:02"));
    registers(hwaddr_registration("10.10.10.3", "02:00:00:00:00:03", "0"));
    registers(hwaddr_registration("10.10.10.4", "02:00:00:00:00:04", "10"));
    must(IOCTL_PRX_HWADDR,
         prx_medhw_req{kProxyAdd, relay_address({ipv4(10, 10, 10, 5), 0}, MacAddress{2, 0, 0, 0, 0, 5}), 4294967295U});

    const auto destination_mac = [this](uint32_t address) {
        from_host(client_place(0, 20000), client_mac(0), {address, 4000}, rtp_packet());
        return lan.size() == 1 ? lan[0].part(0, 6) : "(" + std::to_string(lan.size()) + " frames)";
    };
    pass_time(10 * kTicksPerPass);
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 4)), "02 00 00 00 00 04");
    pass_time(1);
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 4)), "FF FF FF FF FF FF") << "routing asks for it";
    pass_time(1200 * kTicksPerPass - 10 * kTicksPerPass - 1);
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 2)), "02 00 00 00 00 02");
    pass_time(1);
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 2)), "FF FF FF FF FF FF");
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 3)), "02 00 00 00 00 03");
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 5)), "02 00 00 00 00 05") << "a lifetime too long to count is long";

    set_trace(1);
    must(IOCTL_PRX_HWADDR,
         prx_medhw_req{kProxyAdd, relay_address({ipv4(10, 10, 10, 3), 0}, MacAddress{2, 0, 0, 0, 0, 7})});
    must(IOCTL_PRX_HWADDR, prx_medhw_req{kProxyDelete, relay_address({ipv4(10, 10, 10, 5), 0})});
    EXPECT_EQ(proc("proxy_trace"),
              "hwaddr-ioctl: prx_medhw_update, ip=0a0a0a03, hw=02:00:00:00:00:07\n\r"
              "hwaddr-ioctl: prx_medhw_del, ip=0a0a0a05\n\r");
    EXPECT_EQ(destination_mac(ipv4(10, 10, 10, 3)), "02 00 00 00 00 07");
}

TEST_F(MediaProxy, ClientsReachEachOtherThroughTheProxy) {
    registers(media_registration(20000, 20009));
    from_client(1, media_registration(21000, 21009), kMediaProxy);

    from_host(client_place(0, 20000), client_mac(0), {kBoardAddress, 21002}, rtp_packet());
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000101 020000000033")));
    EXPECT_EQ(lan[0].source(), (Place{kBoardAddress, 20000}));
    EXPECT_EQ(lan[0].destination(), client_place(1, 21002));
    EXPECT_TRUE(contains(report("proxy_media detail"), "  port(20000), rx=0, tx=1\n\r"));
    EXPECT_TRUE(contains(report("proxy_media detail"), "  port(21002), rx=1, tx=0\n\r"));
}

TEST_F(MediaProxy, TakesTheRelaysPacketsForAClientsPort) {
    registers(media_registration(20000, 20009));
    must(IOCTL_ADD_NODE, transmit_node(0, {kBoardAddress, 20004}, kBoardMac));
    from_dsp();
    ASSERT_EQ(lan.size(), 1U);
    EXPECT_EQ(lan[0].macs(), to_hex(hex("020000000100 020000000005")));
    EXPECT_EQ(lan[0].source(), lan_side());
    EXPECT_EQ(lan[0].destination(), client_place(0, 20004));
    EXPECT_EQ(lan[0].payload(), rtp_packet());
    EXPECT_TRUE(stack.empty());
    EXPECT_TRUE(contains(report("proxy_media detail"), "  port(20004), rx=1, tx=0\n\r"));
}

TEST_F(MediaProxy, ResetStatisticsSparesAServerThatIsBusy) {
    registers(media_registration(20000, 20009));
    from_host(kPeer, kPeerMac, {kBoardAddress, 20001}, rtp_packet());
    must(IOCTL_PRX_SIGSVR, sip_server());
    must(IOCTL_PRX_SIGSVR, sip_server(0, {kSipServer.address, 5070}));
    register_client(2, 4);
    from_client(3, sip_registration(4), {kSipServer.address, 5070});
    from_server(sip_request("INVITE", {.call_id = "busy"}));
    from_client(3, sip_request("OPTIONS", {.call_id = "over"}), {kSipServer.address, 5070});
    pass_time(1800 + 1);  // the second server's session ends

    EXPECT_EQ(sim::kernel::write_proc("proxy_info", "reset_stat"), 0);
    const std::string text = report("proxy_signal");
    EXPECT_TRUE(contains(text, "max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1, answered=0")) << text;
    EXPECT_TRUE(contains(text, "max_ch=4, act_ch=0, peak_ch=1, RUN, serviced=0, answered=0")) << text;
    EXPECT_TRUE(contains(report("proxy_media"), "t_rx=0, t_tx=0"));
}

}  // namespace
}  // namespace gw::test
