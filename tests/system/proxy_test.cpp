// The signalling proxy of a running board between real SIP programs: sipp as the server, and two sipp clients on hosts
// of their own that route to the server through the board. tshark judges what the board sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "common/abi/netfwd_proxy.h"
#include "sim/host/process.h"
#include "tests/support/relay_traffic.h"
#include "tests/system/harness/board.h"
#include "tests/system/harness/host.h"

namespace gw::test {
namespace {

using namespace abi;

constexpr Place kServer{kPeerAddress, 5060};

template <typename Record>
long command(Board& board, unsigned number, const Record& record) {
    std::string line = "netfwd " + std::to_string(number);
    for (const uint8_t byte : bytes_of(record)) line += ' ' + std::to_string(byte);
    std::istringstream answer{board.control(line)};
    long result = -1;
    answer >> result;
    return result;
}

// The controller's part: the proxy runs on the board's address, and the sipp server on the LAN is its SIP server.
void start_proxy_for_server(Board& board) {
    ASSERT_TRUE(board.wait_until_up());
    ASSERT_EQ(
        command(board, IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, relay_address({kBoardAddress, 0}, kBoardMac)}), 0);
    ASSERT_EQ(command(board, IOCTL_PRX_SIGSVR, prx_sigsvr_req{kProxyAdd, 0, kProtocolUdp, {}, relay_address(kServer)}),
              0);
}

// A host that sends to the server by the board, and has registered with it.
struct SipClient {
    explicit SipClient(const std::string& own) : host{own + "/24"}, address{own} {
        host.run([&] {
            shell("ip route add 10.10.10.2/32 via 10.10.10.253");
            const platform::Descriptor socket_{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
            const sockaddr_in local{AF_INET, htons(5060), {inet_addr(address.c_str())}, {}};
            const sockaddr_in server{AF_INET, htons(kServer.port), {htonl(kServer.address)}, {}};
            const std::string registration =
                "REGISTER sip:registry@10.10.10.2 SIP/2.0\r\nContent-Length: 4\r\nACT_Direction: txrx\r\n\r\n";
            EXPECT_EQ(bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
            EXPECT_GT(sendto(socket_.get(), registration.data(), registration.size(), 0,
                             reinterpret_cast<const sockaddr*>(&server), sizeof server),
                      0);
        });
    }

    void answer_calls() {
        host.run([&] { sipp.emplace(sim::Spawn{{"sipp", "-sn", "uas", "-i", address, "-p", "5060", "-nostdin"}}); });
    }

    LanHost host;
    std::string address;
    std::optional<sim::Process> sipp;
};

TEST(SignallingProxy, SpreadsASippServersCallsOverTwoSippClients) {
    Board board{{.speed = 2}};
    ASSERT_NO_FATAL_FAILURE(start_proxy_for_server(board));

    SipClient first{"10.10.10.71"};
    SipClient second{"10.10.10.72"};
    const auto report = [&board] {
        board.control("proc proxy_info proxy_signal");
        return board.proc("proxy_info");
    };
    ASSERT_TRUE(wait_until([&] {
        const std::string text = report();
        return contains(text, "ip=10.10.10.71") && contains(text, "ip=10.10.10.72");
    })) << report();
    first.answer_calls();
    second.answer_calls();

    // Four calls of 1.5 s, four a second: they overlap, and so are spread.
    shell(
        "sipp -sn uac -i 10.10.10.2 -p 5060 -m 4 -r 4 -d 1500 -nostdin -timeout 40 -timeout_error "
        "10.10.10.253:5060 >/dev/null");
    std::string text;
    EXPECT_TRUE(wait_until([&] {
        text = report();
        return contains(text, "  []sub serviced=4, answered=4, no answered=0\n\r") && !contains(text, "act_ch=1") &&
               !contains(text, "act_ch=2");
    })) << text;
    EXPECT_FALSE(contains(text, "serviced=0")) << text;

    // What the board sends on: the server's messages keep its address, the clients' have the board's.
    const auto sent = board.decode("lan.pcap", "sip && eth.src == 02:00:00:00:00:05",
                                   {"ip.src", "ip.checksum.status", "udp.checksum.status"});
    // Three messages each way in a call, and perhaps a retransmission.
    for (const std::string& frame : sent) EXPECT_TRUE(frame.ends_with("\t1\t1")) << frame;
    const auto from = [&sent](const std::string& address) {
        return std::count_if(sent.begin(), sent.end(),
                             [&](const std::string& frame) { return frame.starts_with(address + "\t"); });
    };
    EXPECT_GE(from("10.10.10.2"), 4 * 3);
    EXPECT_GE(from("10.10.10.253"), 4 * 3);
}

// The server answers to where a request came from: the board's address, with the client's port.
TEST(SignallingProxy, CarriesAClientsCallOutUnchanged) {
    Board board{{.speed = 2}};
    ASSERT_NO_FATAL_FAILURE(start_proxy_for_server(board));
    SipClient caller{"10.10.10.71"};
    const sim::Process server{{{"sipp", "-sn", "uas", "-i", "10.10.10.2", "-p", "5060", "-nostdin"}}};
    caller.host.run([] {
        shell(
            "sipp -sn uac -i 10.10.10.71 -p 5060 -m 2 -r 2 -d 200 -nostdin -timeout 40 -timeout_error "
            "10.10.10.2:5060 >/dev/null");
    });

    const std::string to_server = "sip && ip.dst == 10.10.10.2 && eth.src == 02:00:00:00:00:05";
    const auto sent = board.decode("lan.pcap", to_server, {"ip.src", "udp.srcport", "udp.checksum.status"});
    ASSERT_GE(sent.size(), 2U * 3);
    for (const std::string& frame : sent) EXPECT_EQ(frame, "10.10.10.253\t5060\t1");
    // The same text as the client sent.
    const auto texts = [&board](const std::string& filter) {
        auto lines = board.decode("lan.pcap", filter + " && sip.Method == \"INVITE\"", {"sip.Call-ID", "udp.payload"});
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const auto relayed = texts(to_server);
    ASSERT_GE(relayed.size(), 2U);
    EXPECT_EQ(relayed, texts("sip && ip.src == 10.10.10.71"));
}

}  // namespace
}  // namespace gw::test
