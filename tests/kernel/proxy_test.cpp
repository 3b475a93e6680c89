#include "common/abi/netfwd_proxy.h"
#include "tests/kernel/netfwd_fixture.h"

namespace gw::test {
namespace {

using namespace abi;

constexpr uint32_t kClient = ipv4(10, 10, 10, 71);
constexpr uint16_t kSip = 5060;

std::string invite(std::string_view call_id) {
    return "INVITE sip:200@example.org SIP/2.0\r\nFrom: <sip:100@example.org>;tag=s\r\nTo: <sip:200@example.org>\r\n"
           "Call-ID: " +
           std::string{call_id} + "\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
}

Buffer bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The SIP server is the far party; its client is another address of the same host, which the proxy reaches through
// the board's routing.
class KernelProxy : public Netfwd {
protected:
    void SetUp() override {
        Netfwd::SetUp();
        on_lan([] {
            // The server's packets reach the client from outside with a source address of the host's own.
            sim::must_run(
                "ip address add 10.10.10.71/24 dev lan0 && "
                "ip neigh add 10.10.10.253 lladdr 02:00:00:00:00:05 dev lan0 && "
                "echo 1 > /proc/sys/net/ipv4/conf/lan0/accept_local && "
                "echo 0 > /proc/sys/net/ipv4/conf/lan0/rp_filter && "
                "echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter");
        });
        server_ = far_socket(kSip);
        client_ = far_socket(kSip, kClient);
        start();
    }

    void start() {
        ASSERT_EQ(command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, {kBoard, 0, 0, {6, {2, 0, 0, 0, 0, 5}}}}), 0);
        ASSERT_EQ(command(IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyAdd, 0, kProtocolUdp, {}, {kFarParty, kSip}}), 0);
        add_client();
    }

    void add_client(uint32_t operation = kProxyAdd) {
        ASSERT_EQ(command(IOCTL_PRX_SIPCLI, prx_sipcli_req{.operation = operation,
                                                           .server_type = kProtocolUdp,
                                                           .direction = ClientDirection::kTxRx,
                                                           .max_sessions = 4,
                                                           .server = {kFarParty, kSip},
                                                           .client = {kClient, kSip}}),
                  0);
    }

    // The server opens a dialog, and the client gets its INVITE.
    void call(std::string_view call_id) {
        send_to(server_, bytes_of(invite(call_id)), kBoard, kSip);
        sockaddr_in sender{};
        EXPECT_EQ(receive(client_, &sender), bytes_of(invite(call_id)));
        EXPECT_EQ(ntohl(sender.sin_addr.s_addr), kFarParty);
        EXPECT_EQ(ntohs(sender.sin_port), kSip);
    }

    static std::string report(std::string_view command) {
        EXPECT_TRUE(platform::write_driver_file("proxy_info", command));
        return platform::read_driver_file("proxy_info").value_or("(no file)");
    }

    sim::Descriptor server_;
    sim::Descriptor client_;
};

TEST_F(KernelProxy, GivesTheServersDialogsToItsClientAndFreesThemInEveryWay) {
    call("first");
    std::string text = report("proxy_signal detail");
    EXPECT_NE(text.find("max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1"), std::string::npos) << text;
    EXPECT_NE(text.find("      cid=first\n\r"), std::string::npos) << text;
    EXPECT_EQ(report("nothing"), "");

    // Deleting the client, stopping the proxy and unloading the module, each with a live session.
    add_client(kProxyDelete);
    add_client();
    call("second");
    ASSERT_EQ(command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop}), 0);
    start();
    call("third");
    text = report("proxy_signal");
    EXPECT_NE(text.find("act_ch=1, peak_ch=1, RUN, serviced=1"), std::string::npos) << text;
}

}  // namespace
}  // namespace gw::test
