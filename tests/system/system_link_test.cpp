/*
 * Checks the link between board and KORB below the level of calls: how frames are addressed, which
 * packets the board obeys, and whether it works through address translation. Each test boots a
 * board, waits for its registration and then judges by the packets in lan.pcap or by the KORB
 * link's history of arrivals. Where a test needs its own network, that is set up before the KORB
 * is created and the board gets power, as registration starts without further prompting.
 */
#include <set>

#include "sim/models/korb/korb.h"
#include "tests/support/bytes.h"
#include "tests/system/harness/board.h"

namespace gw::test {
namespace {

using sim::Korb;
namespace wire = sim::korb;

constexpr uint8_t kRestart = 1;
constexpr uint8_t kAttributes = 7;
constexpr uint8_t kRegistration = 31;

// Drops order and repeats, so a test can name the exact kinds of packet expected however often
// each was sent.
std::set<std::string> distinct(const std::vector<std::string>& lines) { return {lines.begin(), lines.end()}; }

TEST(SystemLink, DirectSendingNeedsNoArp) {
    Board board{{.speed = 5, .config = {{"KORPMACADDRESS", "020000000002"}}}, false};
    // lan0 takes the MAC that the board was configured with. With arp off the host answers no ARP
    // request, so a board that relied on one would not get through; the fixed entry serves the way
    // back.
    shell(
        "ip link set lan0 address 02:00:00:00:00:02 arp off && "
        "ip neighbour replace 10.10.10.253 lladdr 02:00:00:00:00:05 dev lan0");
    Korb korb;
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    ASSERT_TRUE(korb.command(0, kAttributes, hex("59 01 2E")) && korb.sync());

    const auto frames = board.decode("lan.pcap", "ip.src == 10.10.10.253 && ip.dst == 10.10.10.2 && udp && !icmp",
                                     {"eth.dst", "ip.checksum.status", "udp.checksum", "udp.srcport", "ip.dsfield"});
    // The two kinds differ in the DS field alone: 0x00 before the attribute arrives, and 0x2E << 2
    // = 0xB8 after it. A UDP checksum of 0x0000 means that none was computed.
    EXPECT_EQ(distinct(frames), (std::set<std::string>{"02:00:00:00:00:02\t1\t0x0000\t5588\t0x00",
                                                       "02:00:00:00:00:02\t1\t0x0000\t5588\t0xb8"}));
    EXPECT_TRUE(board.decode("lan.pcap", "arp && eth.src == 02:00:00:00:00:02").empty());
}

TEST(SystemLink, OnlyWhatIsMeantForTheBoardIsObeyed) {
    Board board{{.speed = 5, .config = {{"SETDIRECTSENDING", "NO"}}}, false};
    Korb korb;
    board.power_on();
    ASSERT_TRUE(korb.await_registration());
    wire::Link& link = korb.link();

    // Were either obeyed, the board would restart or take other call ids.
    const Buffer restart = sim::gwlnk::encode({Korb::call_id(0), 3, kRestart, sim::gwlnk::ie(0x23, korb.mac())});
    const auto call_id_set = [&](const char* mac) {
        return sim::gwlnk::encode({sim::gwlnk::kUnregistered, 3, kRegistration, hex(mac) + korb.call_id_set()});
    };
    // A restart order packed into an echo reply. The acknowledgement proves that it arrived, so
    // the single boot counted below is not owed to a lost packet.
    ASSERT_TRUE(link.acknowledged(link.send(
        {.type = wire::kGeneralReply, .flags = wire::kFlagEchoReply | wire::kFlagNeedAck, .payload = restart})));

    // Sent raw under a sequence number picked here. It asks for an acknowledgement, so a board
    // that accepted it would reveal itself by an answer with reference 60000.
    const wire::Packet for_another{.flags = wire::kFlagNeedAck | wire::kFlagMulticast,
                                   .sequence = 60000,
                                   .payload = call_id_set("01 06 020000000006")};
    link.send_raw(wire::encode(for_another, 0x0A0A0A02), wire::kLinkGroup);
    // This one bears the board's own MAC and goes second: once it is acknowledged, the board has
    // had its chance to answer the other.
    ASSERT_TRUE(link.acknowledged(link.send_multicast_command(call_id_set("01 06 020000000005"))));
    ASSERT_TRUE(korb.sync());
    EXPECT_EQ(board.boots(), 1);

    // A set of references, so an acknowledgement that is repeated counts once.
    std::set<uint16_t> answered_from_group_port;
    for (const wire::Arrival& arrival : link.history()) {
        EXPECT_TRUE(arrival.valid);
        if (arrival.from.port == 6254) answered_from_group_port.insert(arrival.packet.reference);
    }
    EXPECT_EQ(answered_from_group_port.size(), 1U);
    EXPECT_FALSE(answered_from_group_port.contains(for_another.sequence));
}

// The router and the KORB's network share the LAN's wire; the board knows only the router.
TEST(SystemLink, RemoteBoardWorksThroughNat) {
    constexpr uint32_t kKorbAddress = 0xC6336402;
    constexpr uint32_t kRouterOutside = 0xC6336401;
    Board board{{.speed = 5, .config = {{"IPMODE", "REMOTE"}, {"KORPIPADDRESS", "198.51.100.2"}}}, false};

    const LanHost router{"10.10.10.1/24"};
    router.run([] {
        write_file("/proc/sys/net/ipv4/ip_forward", "1");
        // Packets leave by the interface they came in on, for which Linux would send ICMP
        // redirects. It does so if either setting is on, so both must be off.
        write_file("/proc/sys/net/ipv4/conf/all/send_redirects", "0");
        write_file("/proc/sys/net/ipv4/conf/eth0/send_redirects", "0");
        shell(
            "ip address add 198.51.100.1/24 dev eth0 && nft 'add table nat; "
            "add chain nat out { type nat hook postrouting priority 100; }; "
            "add rule nat out ip saddr 10.10.10.0/24 meta l4proto udp masquerade to :40000'");
    });
    const LanHost far_host{"198.51.100.2/24"};
    std::optional<Korb> korb;
    // The KORB is created inside run so that it belongs to the far host's network; the optional
    // lets it outlive the lambda.
    far_host.run([&] { korb.emplace(sim::KorbOptions{.address = kKorbAddress}); });

    board.power_on();
    ASSERT_TRUE(korb->await_registration());
    const sim::KorbEvent registration = korb->await_event(kRegistration).value();
    EXPECT_EQ(registration.source, kRouterOutside);
    EXPECT_EQ(registration.ie(0x4C), hex("C6 33 64 01"));
    EXPECT_EQ(registration.ie(0x4D), hex("9C 40"));

    ASSERT_TRUE(korb->sync());
    for (const wire::Arrival& arrival : korb->link().history()) EXPECT_TRUE(arrival.valid) << to_hex(arrival.datagram);
}

}  // namespace
}  // namespace gw::test
