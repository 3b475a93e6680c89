// The media relay of a running board, judged by tshark and by the host's own IP stack. The test also plays the DSP,
// whose packets enter eth0 as the LAN's do.
#include <netinet/in.h>
#include <sys/socket.h>

#include <sstream>

#include "common/abi/netfwd_events.h"
#include "tests/support/relay_traffic.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

using namespace abi;
using Lines = std::vector<std::string>;

// An IPv4 socket of the host, bound to one address and port. Place holds both in host byte order;
// address_of turns them into network order.
class HostSocket {
public:
    HostSocket(int type, int protocol, Place local) : socket_(socket(AF_INET, type | SOCK_CLOEXEC, protocol)) {
        const sockaddr_in address = address_of(local);
        // Without this limit a datagram that got lost would block the test for good.
        const timeval limit{kDeadline.count(), 0};
        EXPECT_EQ(bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    }

    void send(Place to, const Buffer& data) const {
        const sockaddr_in address = address_of(to);
        EXPECT_GT(sendto(socket_.get(), data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                         sizeof address),
                  0);
    }

    [[nodiscard]] Buffer receive() const {
        Buffer data(8192);
        // recv gives -1 when the time is up. It is raised to 0, so the caller gets an empty buffer
        // and its comparison fails.
        data.resize(std::max<ssize_t>(recv(socket_.get(), data.data(), data.size(), 0), 0));
        return data;
    }

private:
    static sockaddr_in address_of(Place place) { return {AF_INET, htons(place.port), {htonl(place.address)}}; }

    platform::Descriptor socket_;
};

// Runs one netfwd command through the board's control channel. The record goes out as decimal
// bytes; the answer is the result followed by the record's bytes, which overwrite the caller's
// record. An empty answer leaves the result at -1 and the record all zero.
template <typename Record>
long query(Board& board, unsigned command, Record& record) {
    std::string line = "netfwd " + std::to_string(command);
    for (const uint8_t byte : bytes_of(record)) line += ' ' + std::to_string(byte);

    std::istringstream answer{board.control(line)};
    long result = -1;
    answer >> result;
    for (uint8_t& byte : mutable_bytes_of(record)) {
        unsigned value = 0;
        answer >> value;
        byte = static_cast<uint8_t>(value);
    }
    return result;
}

// Takes the record by value, so a temporary will do and the bytes that come back are dropped. Use
// query where the answer matters.
template <typename Record>
long command(Board& board, unsigned number, Record record) {
    return query(board, number, record);
}

// The firmware makes the same heads once its DSP is up; whichever comes first serves.
int32_t head_descriptor(Board& board, Place local) {
    // The results of these two are ignored, as either may find its work already done. The lookup
    // is what counts, and it replaces the -1 with the real descriptor.
    command(board, IOCTL_SET_PORTMAP, port_map(16));
    command(board, IOCTL_ADD_RELAY, head_at(local));
    relay_get_req head{-1, relay_address(local)};
    EXPECT_EQ(query(board, IOCTL_GET_RELAY, head), 0);
    return head.descriptor;
}

TEST(Relay, CarriesVoiceDigitsAndLongDatagramsToTheLan) {
    Board board{{.speed = 2}};
    ASSERT_TRUE(board.wait_until_up());
    shell("ip route add 16.0.0.1 dev lan0 && ip neighbour add 16.0.0.1 lladdr 00:00:00:00:00:01 dev lan0");
    const HostSocket dsp{SOCK_DGRAM, 0, {kPeerAddress, 8002}};
    const HostSocket far_party{SOCK_DGRAM, 0, kPeer};

    auto node = transmit_node(0, kPeer, std::nullopt);
    node.descriptor = head_descriptor(board, dsp_side());
    const int32_t lan_head = head_descriptor(board, lan_side());
    ASSERT_EQ(command(board, IOCTL_ADD_NODE, node), 0);
    ASSERT_EQ(command(board, IOCTL_SET_RFC2833,
                      rfc2833_set_req{.descriptor = lan_head,
                                      .flags = kEventsOn | kEventsSendSide | kEventsEventType,
                                      .event_type = 101,
                                      .repetitions = 1,
                                      .duration_factor = 160}),
              0);

    // The node has no MAC, so the first packets wait for ARP.
    uint16_t sequence = 0;
    while (sequence < 3) dsp.send(dsp_side(), rtp_packet(++sequence));
    // Checks the order as well: the packets that waited must leave as 1, 2, 3.
    for (uint16_t expected = 1; expected <= 3; ++expected) ASSERT_EQ(far_party.receive(), rtp_packet(expected));

    ASSERT_EQ(command(board, IOCTL_SEND_RFC2833,
                      rfc2833_send_req<1>{.descriptor = lan_head, .signals = {{{.code = 5, .duration = 100}}}}),
              0);
    // Packets 4 to 9 keep the stream going while the digit is sent. What arrives in their place is
    // 12 bytes of RTP header and 4 of event, 16 in all.
    while (sequence < 9) {
        dsp.send(dsp_side(), rtp_packet(++sequence));
        ASSERT_EQ(far_party.receive().size(), 16U);
    }
    EXPECT_PRED2(contains, board.proc("relay_ports"), "(len=6)");

    // At 3000 bytes the datagram exceeds the usual Ethernet MTU of 1500 and has to travel in
    // fragments. The changing filling would show a piece that is missing or out of place.
    Buffer long_packet = rtp_packet(10);
    while (long_packet.size() < 3000) long_packet.push_back(static_cast<uint8_t>(long_packet.size() * 7));
    dsp.send(dsp_side(), long_packet);
    EXPECT_EQ(far_party.receive(), long_packet);

    const std::string relayed = "ip.src == 10.10.10.253 && udp.srcport == 8002 && ip.dst == 10.10.10.2";
    const std::string as_rtp = "-d udp.port==4000,rtp -o rtpevent.event_payload_type_value:101";
    // Three voice packets, six of the digit and the long one make ten. A checksum status of 1 is
    // tshark's "good".
    EXPECT_EQ(board.decode("lan.pcap", relayed, {"ip.dsfield", "ip.ttl", "ip.checksum.status", "udp.checksum.status"}),
              Lines(10, "0xb8\t128\t1\t1"));
    // The duration grows by the factor of 160 with each packet up to 800. The marker is set on the
    // first packet alone, and the final one is sent once more because repetitions is 1.
    EXPECT_EQ(board.decode("lan.pcap", relayed + " && rtpevent",
                           {"rtp.marker", "rtpevent.event_id", "rtpevent.duration", "rtpevent.end_of_event"}, as_rtp),
              (Lines{"1\t5\t160\t0", "0\t5\t320\t0", "0\t5\t480\t0", "0\t5\t640\t0", "0\t5\t800\t1", "0\t5\t800\t1"}));
}

// Both hooks see whole datagrams, so these are put together and split again in each direction.
TEST(Relay, LeavesTheBoardsOwnFragmentsIntact) {
    Board board{{.speed = 2}};
    ASSERT_TRUE(board.wait_until_up());

    // An ICMP echo request whose checksum field is still zero. Filled up to 4001 bytes it needs
    // three fragments at 1480 bytes each.
    Buffer echo = hex("08 00 0000 0001 0001");
    while (echo.size() < 4001) echo.push_back(static_cast<uint8_t>(echo.size() * 3));
    // The sum covers the whole message, so it can be stored only after the filling.
    store_be16(&echo[2], internet_checksum(echo));
    const HostSocket host{SOCK_RAW, IPPROTO_ICMP, {kPeerAddress, 0}};
    host.send({kBoardAddress, 0}, echo);

    const Buffer reply = host.receive();
    // A raw socket delivers the IP header too, 20 bytes, so 4021 are expected.
    ASSERT_EQ(reply.size(), 20 + echo.size());
    // Type and checksum differ between request and reply, so the comparison starts behind them, at
    // byte 4 of the message, which is byte 24 of what was received.
    EXPECT_TRUE(std::equal(echo.begin() + 4, echo.end(), reply.begin() + 24));
}

}  // namespace
}  // namespace gw::test
