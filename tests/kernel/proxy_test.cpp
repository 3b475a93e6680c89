/*
 * Runs SIP dialogs and a TCP connection through the kernel's proxy, and compares what arrives at
 * the other end and what the proxy_info report counts. The fixture puts server and client on one
 * simulated host, then configures the proxy by ioctl in a fixed order: the board's own address,
 * the server, and the client that refers to that server. Tests start from that running state, open
 * sessions with call() and read the counters through report(). Sessions are deliberately left open
 * when a client is deleted, the proxy is stopped or the module is unloaded, because freeing them
 * is part of what is tested.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "common/abi/netfwd_proxy.h"
#include "tests/kernel/netfwd_fixture.h"

namespace gw::test {
namespace {

using namespace abi;

constexpr uint32_t kClient = ipv4(10, 10, 10, 71);
constexpr uint16_t kSip = 5060;

// Only the Call-ID differs between two messages, so it alone makes them separate dialogs.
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
        // accept_local admits packets whose source is one of the host's own addresses. The reverse
        // path filter has to be off in both places, because the kernel applies the stricter of
        // "all" and the interface's own value. The fixed neighbour entry is the address that
        // Netfwd::SetUp gave eth0.
        on_lan([] {
            // The server's packets reach the client from outside with a source address of the host's own.
            sim::must_run(
                "ip address add 10.10.10.71/24 dev lan0 && "
                "ip neigh add 10.10.10.253 lladdr 02:00:00:00:00:05 dev lan0 && "
                "echo 1 > /proc/sys/net/ipv4/conf/lan0/accept_local && "
                "echo 0 > /proc/sys/net/ipv4/conf/lan0/rp_filter && "
                "echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter");
        });
        // Both sockets use port 5060 and differ only in their address, so the address decides
        // which of them gets a packet.
        server_ = far_socket(kSip);
        client_ = far_socket(kSip, kClient);
        start();
    }

    // Also used to start again after a stop, and so it registers the server and the client anew.
    // The hardware address is that of eth0.
    void start() {
        ASSERT_EQ(command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, {kBoard, 0, 0, {6, {2, 0, 0, 0, 0, 5}}}}), 0);
        ASSERT_EQ(command(IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyAdd, 0, kProtocolUdp, {}, {kFarParty, kSip}}), 0);
        add_client();
    }

    // A deletion names the same server and client as the addition did, so one record serves for
    // both. The maximum of 4 comes back as max_ch=4 in the reports.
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
        // The server writes to the board, yet the client must see the server's own address and
        // port as the sender, and the message unchanged byte for byte.
        send_to(server_, bytes_of(invite(call_id)), kBoard, kSip);
        sockaddr_in sender{};
        EXPECT_EQ(receive(client_, &sender), bytes_of(invite(call_id)));
        EXPECT_EQ(ntohl(sender.sin_addr.s_addr), kFarParty);
        EXPECT_EQ(ntohs(sender.sin_port), kSip);
    }

    // Writing chooses the report and reading fetches it, so the two belong together. A file that
    // cannot be read gives a text that no expectation matches and that shows in the failure
    // message.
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
    // An unknown command leaves an empty report, not the previous one.
    EXPECT_EQ(report("nothing"), "");

    // Deleting the client, stopping the proxy and unloading the module, each with a live session.
    add_client(kProxyDelete);
    // The client was deleted while "first" was still open; adding it again and carrying "second"
    // shows that nothing of the old entry is in the way.
    add_client();
    call("second");
    ASSERT_EQ(command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStop}), 0);
    start();
    call("third");
    text = report("proxy_signal");
    // The counters began again with the restart: serviced is 1, although this is the third call of
    // the test. The session stays open for TearDown's unload.
    EXPECT_NE(text.find("act_ch=1, peak_ch=1, RUN, serviced=1"), std::string::npos) << text;
}

// Anyone on the board may read the proxy's reports; only root the capture, which can hold deciphered voice.
TEST_F(KernelProxy, DriverFilesHaveTheirModes) {
    const std::pair<std::string_view, mode_t> files[] = {
        {"proxy_info", 0644}, {"proxy_trace", 0444}, {"relay_dump", 0600}};
    for (const auto& [name, mode] : files) {
        // The word struct is needed, because the function stat hides the type of the same name.
        struct stat status {};
        ASSERT_EQ(stat(("/proc/driver/" + std::string{name}).c_str(), &status), 0) << name;
        // The mask drops the file type, which st_mode carries above the permission bits.
        EXPECT_EQ(status.st_mode & 07777, mode) << name;
    }
}

// The gatekeeper calls the client on its Q.931 port, and sees only the board. The host sends what goes between its two
// addresses by the board, as if they were two hosts.
TEST_F(KernelProxy, CarriesARealTcpConnectionAndEndsItsSessionAfterTheClose) {
    on_lan([] {
        sim::must_run(
            "ip rule add pref 1000 lookup local && ip rule del pref 0 && "
            "ip rule add pref 10 from 10.10.10.71 to 10.10.10.2 lookup 100 && "
            "ip route add 10.10.10.2 via 10.10.10.253 dev lan0 onlink table 100");
    });
    ASSERT_EQ(command(IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyAdd, kServerH323, kProtocolTcp, {}, {kFarParty, 1720}}),
              0);
    prx_tcpcli_req client{.common = {.server_type = kProtocolTcp,
                                     .direction = ClientDirection::kTxRx,
                                     .max_sessions = 2,
                                     .server = {kFarParty, 1720},
                                     .client = {kClient, 1720}},
                          .q931 = {11000, 11009},
                          .h245 = {12000, 12009},
                          .ras = {13000, 13009}};
    ASSERT_EQ(command(IOCTL_PRX_TCPCLI, client), 0);

    sim::Descriptor listener;
    sim::Descriptor caller;
    on_lan([&] {
        listener = sim::listen_tcp("10.10.10.71", 1720);
        caller.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    });
    ASSERT_TRUE(listener && caller);
    // The host has two addresses, so the caller is bound to the server's one; port 0 lets the
    // kernel choose a free port.
    const sockaddr_in own = endpoint(kFarParty, 0);
    const sockaddr_in board = endpoint(kBoard, 1720);
    const timeval limit{10, 0};
    ASSERT_EQ(bind(caller.get(), reinterpret_cast<const sockaddr*>(&own), sizeof own), 0);
    // On Linux the send time-out also bounds connect(), so a proxy that does not answer fails the
    // test after 10 seconds.
    ASSERT_EQ(setsockopt(caller.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
    ASSERT_EQ(connect(caller.get(), reinterpret_cast<const sockaddr*>(&board), sizeof board), 0);
    ASSERT_TRUE(platform::wait_readable(listener.get(), std::chrono::seconds{10}));
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const sim::Descriptor called{accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &length)};
    ASSERT_TRUE(called);
    EXPECT_EQ(ntohl(peer.sin_addr.s_addr), kFarParty) << "the client sees the caller as it is";

    // 3000 bytes do not fit into one Ethernet packet, so the stream has to survive being split.
    // The pattern makes lost or shifted bytes visible: byte 20 is 260 modulo 256, which is 4.
    Buffer setup(3000);
    for (size_t i = 0; i < setup.size(); ++i) setup[i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(write(caller.get(), setup.data(), setup.size()), static_cast<ssize_t>(setup.size()));
    Buffer got;
    // TCP may hand the bytes over in pieces of any size. The loop ends when they have all come,
    // when the connection closes or fails, or after 10 seconds of silence.
    while (got.size() < setup.size() && platform::wait_readable(called.get(), std::chrono::seconds{10})) {
        Buffer block(4096);
        const ssize_t count = read(called.get(), block.data(), block.size());
        if (count <= 0) break;
        got.insert(got.end(), block.begin(), block.begin() + count);
    }
    EXPECT_EQ(got, setup);
    const Buffer answer = hex("08 02 80 01 07");
    ASSERT_EQ(write(called.get(), answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    ASSERT_TRUE(platform::wait_readable(caller.get(), std::chrono::seconds{10}));
    Buffer back(16);
    back.resize(std::max<ssize_t>(read(caller.get(), back.data(), back.size()), 0));
    EXPECT_EQ(back, answer);

    std::string text = report("proxy_signal");
    EXPECT_NE(text.find("max_ch=4, act_ch=1, peak_ch=1, RUN, serviced=1, answered=1"), std::string::npos) << text;

    // Both close; 1000 ticks later the event thread has ended the session. The address keeps the SIP client's maximum.
    shutdown(caller.get(), SHUT_WR);
    // Shutting down the sending side of both ends passes a FIN each way while the descriptors stay
    // open.
    shutdown(called.get(), SHUT_WR);
    // Up to 150 looks, 100 ms apart, give the session about 15 seconds to end. The loop asks for
    // the two counters alone; the full line is checked after it, so a time-out fails with the last
    // report.
    for (int tries = 0; tries < 150; ++tries) {
        text = report("proxy_signal");
        if (text.find("act_ch=0, peak_ch=1") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
    }
    EXPECT_NE(text.find("max_ch=4, act_ch=0, peak_ch=1, RUN, serviced=1, answered=1"), std::string::npos) << text;
}

}  // namespace
}  // namespace gw::test
