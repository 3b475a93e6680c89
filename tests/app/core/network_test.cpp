// The network library against a real Linux peer, and the PHY procedures against a register file.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <numeric>
#include <thread>

#include "app/core/clock.h"
#include "app/core/config_store.h"
#include "app/core/ethernet_driver.h"
#include "app/core/hooks.h"
#include "app/core/net/phy.h"
#include "app/core/net/probe_frames.h"
#include "app/core/net/probes.h"
#include "app/core/net/raw_sender.h"
#include "app/core/net/routes.h"
#include "sim/clock/clock.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"

namespace {
std::atomic<uint32_t> late_wakeup_ms{0};
}  // namespace

// Each sleep of the firmware ends this much late, as on a board that is busy.
extern "C" {
// The mangled name of gw::core::msleep(unsigned int). If its signature or namespace changes, this
// name and the linker's --wrap option must follow, or sleeps are no longer made late.
void __real__ZN2gw4core6msleepEj(uint32_t milliseconds);
void __wrap__ZN2gw4core6msleepEj(uint32_t milliseconds) { __real__ZN2gw4core6msleepEj(milliseconds + late_wakeup_ms); }
}

namespace gw::core {
namespace {

using namespace std::chrono_literals;
using namespace test;

constexpr uint32_t kPeer = ipv4(10, 10, 10, 2);
constexpr MacAddress kPeerMac{2, 0, 0, 0, 0, 2};
// A limit for peers that do answer, so a slow test machine does no harm. Where silence is expected
// the tests pass a short time.
constexpr uint32_t kGenerous = 20000;

// eth0 10.10.10.253, and behind it a host that is 10.10.10.2, the gateway and 192.0.2.9.
class Lan : public testing::Test {
protected:
    static void SetUpTestSuite() {
        peer = sim::new_network();
        // One end of the veth pair stays here as eth0 and the other is created directly in the
        // peer's network namespace, with the address that kPeerMac expects.
        sim::must_run("ip link add eth0 up type veth peer name lan0 address 02:00:00:00:00:02 netns " +
                      sim::network_path(peer.get()) +
                      " && ip address add 10.10.10.253/24 dev eth0 && ip route add default via 10.10.10.1");
        sim::in_network(peer.get(), [] {
            sim::must_run(
                "ip link set lan0 up && ip address add 10.10.10.2/24 dev lan0 && "
                "ip address add 10.10.10.1/24 dev lan0 && ip address add 192.0.2.9/32 dev lo");
        });
        MacAddress mac{};
        // The link takes a moment to carry frames, so the peer is asked until it answers, at most
        // 200 times.
        for (int attempt = 0; attempt < 200 && gethwaddress(Interface::kEth0, kPeer, mac, kArpWait, 100) != 0;)
            ++attempt;
    }

    static sim::Descriptor udp_socket(uint16_t port) {
        // A socket belongs to the network namespace in which it was made and stays there. Called
        // inside in_network, this gives a socket of the peer that can be used from outside.
        sim::Descriptor made{socket(AF_INET, SOCK_DGRAM, 0)};
        const sockaddr_in local = set_sockaddr(INADDR_ANY, port);
        EXPECT_EQ(bind(made.get(), as_sockaddr(local), sizeof local), 0);
        return made;
    }

    static Buffer receive(const sim::Descriptor& socket) {
        Buffer data(8192);
        // On a timeout the empty buffer makes the caller's comparison fail, so a lost frame does
        // not hang the test.
        if (!platform::wait_readable(socket.get(), 20s)) return {};
        data.resize(recv(socket.get(), data.data(), data.size(), 0));
        return data;
    }

    // A new link also carries the kernel's own IPv6 chatter, which the tap passes over.
    static Buffer receive_ipv4(const sim::Descriptor& tap) {
        for (;;) {
            Buffer frame = receive(tap);
            // EtherType 86DD is IPv6. A frame too short for a header is returned too, which ends
            // the loop when receive timed out and gave nothing.
            if (frame.size() < 14 || frame[12] != 0x86 || frame[13] != 0xDD) return frame;
        }
    }

    static inline sim::Descriptor peer;
};

TEST_F(Lan, RawFramesAreFragmentedAsAKernelExpects) {
    // Its port and type of service must turn up in the raw frames, which are built for this socket
    // without going through it.
    const sim::Descriptor sender = udp_socket(5588);
    const int tos = 0xB8;
    setsockopt(sender.get(), IPPROTO_IP, IP_TOS, &tos, sizeof tos);
    sim::Descriptor receiver;
    sim::Descriptor tap;
    sim::in_network(peer.get(), [&] {
        receiver = udp_socket(7000);
        tap = sim::packet_socket("lan0");
    });

    // Headers are 14 Ethernet, 20 IP and 8 UDP, so 1472 bytes just fill a frame of 1514. For 4000
    // the IP payloads are 1480, 1472 and 1056, together 4008 with the UDP header. With a tag 4
    // bytes less fit, and as a fragment's payload must be a multiple of 8, 1469 splits into 1472
    // and 5. The tap's sizes leave out the tag.
    const struct {
        size_t size;
        bool tagged;
        std::vector<size_t> frames;
    } cases[] = {{1472, false, {1514}},
                 {1473, false, {1514, 35}},
                 {4000, false, {1514, 1506, 1090}},
                 {1468, true, {1510}},
                 {1469, true, {1506, 39}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.size);
        ASSERT_EQ(row.tagged ? setvlantag(Interface::kEth0, 0, 100) : resetvlantag(Interface::kEth0), 0);
        Buffer data(row.size);
        // Counting bytes, so that fragments put together in the wrong order would be noticed.
        std::iota(data.begin(), data.end(), 1);
        // The result is the size of the last frame sent, not of the data.
        EXPECT_EQ(sendtomac(sender.get(), Interface::kEth0, data, 0, set_sockaddr(kPeer, 7000), kPeerMac),
                  static_cast<int>(row.frames.back()));
        // The peer's kernel puts the fragments together, so this checks offsets, flags and header
        // checksums at once.
        EXPECT_EQ(receive(receiver), data);

        const Buffer first = receive_ipv4(tap);
        ASSERT_EQ(first.size(), row.frames[0]);
        EXPECT_EQ(first[15], tos);
        // Source and destination address, then the ports 5588 and 7000, taken over from the socket
        // and the call.
        EXPECT_EQ(to_hex(Bytes{first}.subspan(26, 12)), "0A 0A 0A FD 0A 0A 0A 02 15 D4 1B 58");
        // A UDP checksum of zero means that none was computed, which IPv4 allows.
        EXPECT_EQ(to_hex(Bytes{first}.subspan(40, 2)), "00 00");
        for (size_t i = 1; i < row.frames.size(); ++i) EXPECT_EQ(receive_ipv4(tap).size(), row.frames[i]);
    }

    // With a checksum, which the peer verifies.
    const Buffer odd(2001, 0xA5);
    EXPECT_GT(sendtoraw(Interface::kEth0, odd, set_sockaddr(0, 1), set_sockaddr(kPeer, 7000), kPeerMac), 0);
    EXPECT_EQ(receive(receiver), odd);
    // The setup makes no wan0, so there is nothing to send on.
    EXPECT_EQ(sendtomac(sender.get(), Interface::kWan0, odd, 0, set_sockaddr(kPeer, 7000), kPeerMac), -8);
}

TEST_F(Lan, ProbesFindAKernelPeerAndGiveUpUnderAFlood) {
    MacAddress mac{};
    EXPECT_EQ(gethwaddress(Interface::kEth0, kPeer, mac, kArpNoProxy, kGenerous), 0);
    EXPECT_EQ(mac, kPeerMac);
    EXPECT_EQ(ping(Interface::kEth0, kPeer, kGenerous, true, nullptr), 0);
    EXPECT_EQ(ping(Interface::kEth0, ipv4(192, 0, 2, 9), kGenerous, true, nullptr), 0);
    EXPECT_EQ(gw_getip(Interface::kEth0), ipv4(10, 10, 10, 1));

    sim::Descriptor flooder;
    sim::in_network(peer.get(), [&] { flooder = sim::packet_socket("lan0"); });
    std::atomic<bool> probing{true};
    bool outlasted = false;
    std::thread flood{[&] {
        const Buffer stray =
            hex("FFFFFFFFFFFF 020000000002 0806 0001 0800 0604 0002 020000000002 0A0A0A02 020000000009 0A0A0A09");
        // The 30 s bound ends the flood even if a probe is held up by it. A probe that starts its
        // wait anew at each stray frame outlives the flood and leaves outlasted false.
        for (const auto end = platform::monotonic() + 30s; probing && platform::monotonic() < end;) {
            send(flooder.get(), stray.data(), stray.size(), 0);
        }
        outlasted = !probing;
    }};
    EXPECT_EQ(gethwaddress(Interface::kEth0, ipv4(10, 10, 10, 77), mac, kArpWait, 50), -7);
    EXPECT_EQ(ping(Interface::kEth0, ipv4(10, 10, 10, 77), 50, false, nullptr), -4);
    EXPECT_EQ(ping(Interface::kEth0, ipv4(192, 0, 2, 77), 50, false, nullptr), -6);
    probing = false;
    // The join comes before outlasted is read, which is why a plain bool is enough.
    flood.join();
    EXPECT_TRUE(outlasted);
}

TEST_F(Lan, RoutesAreAddedOnceAndRefusalsReported) {
    constexpr uint32_t kNetwork = ipv4(172, 16, 0, 0);
    constexpr uint32_t kMask = ipv4(255, 255, 0, 0);
    EXPECT_EQ(route(Interface::kEth0, kPeer, UINT32_MAX), 0);
    // A route that is there already counts as success, though the kernel itself refuses a
    // duplicate.
    EXPECT_EQ(route(Interface::kEth0, kPeer, UINT32_MAX), 0);
    EXPECT_TRUE(checkroutes(kPeer, UINT32_MAX, 0));
    EXPECT_LT(route(Interface::kWan0, kPeer, UINT32_MAX), 0);

    // The first argument chooses between adding and deleting.
    staticroutes(true, kNetwork, kMask, kPeer, Interface::kEth0);
    EXPECT_TRUE(checkroutes(kNetwork, kMask, kPeer));
    staticroutes(false, kNetwork, kMask, kPeer, Interface::kEth0);
    EXPECT_FALSE(checkroutes(kNetwork, kMask, kPeer));
}

TEST(Dns, FollowsAnAliasAtARealServer) {
    const sim::Process server{{{"dnsmasq", "--no-daemon", "--conf-file=", "--no-resolv", "--no-hosts",
                                "--bind-interfaces", "--listen-address=127.0.0.1", "--local=/test/", "--local-ttl=77",
                                "--host-record=korb.test,10.10.10.2", "--cname=www.test,korb.test"}}};
    std::vector<DnsAddress> found;
    int result = kDnsNoAnswer;
    // The server needs a moment to open its socket, so only the lack of an answer is tried again;
    // any other result ends the loop.
    for (int attempt = 0; attempt < 200 && result == kDnsNoAnswer; ++attempt) {
        result = dnsquery(INADDR_LOOPBACK, "www.test", false, 100, found, 4);
    }
    ASSERT_EQ(result, 1);
    EXPECT_EQ(found[0].address, kPeer);
    EXPECT_EQ(found[0].ttl, 77U);
    EXPECT_EQ(dnsquery(INADDR_LOOPBACK, "nobody.test", false, kGenerous, found, 4), kDnsNoSuchName);
    // DNS allows 63 bytes in a label, so 64 are refused before anything is sent.
    EXPECT_EQ(dnsquery(INADDR_LOOPBACK, std::string(64, 'a') + ".test", false, 1, found, 4), -3);
}

TEST(Dns, JudgesBadResponses) {
    // The header takes 12 bytes and the question 7. A name pointer C00C thus leads to the
    // question's name, and C013, at offset 19, to itself.
    const Buffer start = hex("0007 8180 0001 0001 0000 0000");
    const Buffer question = hex("0161 00 0001 0001");
    const Buffer rest = hex("0001 0001 0000003C 0004 0A000001");
    // In 800C the two top bits are neither a length's nor a pointer's. The fourth row loops inside
    // the question, which has its own code. A cut address or a foreign ID is no error, only no
    // result.
    const std::pair<Buffer, int> cases[] = {
        {start + question + hex("C00C") + rest, 1},
        {start + question + hex("C013") + rest, -7},  // points at itself
        {start + question + hex("800C") + rest, -7},
        {start + hex("0161 C00C 0001 0001"), -5},
        {start + question + hex("C00C 0001 0001 0000003C 0004 0A00"), 0},
        {hex("0008 8180 0001 0001 0000 0000") + question + hex("C00C") + rest, 0},
    };
    for (const auto& [response, expected] : cases) {
        std::vector<DnsAddress> found;
        EXPECT_EQ(dns_parse_response(response, 7, "a", found, 4), expected) << to_hex(response);
    }
}

// Of the PHY at address 1. A register that is not there does not answer.
std::map<uint32_t, uint16_t> phy_registers;
bool silent_dsp = false;  // each command waits out its time, as when the DSP gives no answer

TEST(Phy, IsForcedNegotiatedOrGivenUp) {
    // Frozen, so that delays of the test machine do not count in the times measured below.
    sim::clock::freeze();
    ConfigParamInit();
    ConsoleCapture console;

    // Without 100 Mbit/s full duplex: half is advertised, and full forced all the same.
    phy_registers = {{0, 0x1000}, {1, 0x380C}, {5, 0x40E1}, {31, 6 << 2}};
    mnt_EthSetupLink(kLanPort, 1, 1);
    // Register 4 has 100 Mbit/s half duplex and the selector bit. Register 0 then has 0x2000 for
    // 100 Mbit/s and 0x0100 for full duplex, without negotiation.
    EXPECT_EQ(phy_registers[4], 0x0081);
    EXPECT_EQ(phy_registers[0], 0x2100);
    EXPECT_TRUE(
        contains(console.take(), " Configuration: Manual/100Mbps/FULL\n\r     DSP link : UP\n\r Link Status  : UP"));

    mnt_EthSetupLink(kLanPort, 0, 0);
    EXPECT_EQ(ConfigGetParam("APPDB_LINKB_STATUS"), "0");

    // Bit 0x4000 is added, so the PHY now can do 100 Mbit/s full duplex, and all four modes are
    // advertised in register 4.
    phy_registers[1] = 0x780C;
    phy_registers[5] = 0x40A1;
    mnt_EthAutoLink(kLanPort);
    EXPECT_EQ(phy_registers[4], 0x01E1);
    // Speed and negotiation bits only: the bit that restarts negotiation is cleared by
    // dctl_writeRegMDII.
    EXPECT_EQ(phy_registers[0], 0x3000);
    EXPECT_EQ(ConfigGetParam("APPDB_LINKB_STATUS"), "7");

    // With no registers each read gives 0xFFFF and each write fails, as with no PHY on the bus.
    phy_registers.clear();
    const auto start = platform::monotonic();
    mnt_EthSetupLink(kLanPort, 1, 1);
    EXPECT_TRUE(contains(console.take(), "device fail!"));
    EXPECT_LT(platform::monotonic() - start, 6s);
    EXPECT_FALSE(getlinkstatus(kLanPort));
}

// Each is true when the access gave up.
constexpr std::pair<const char*, bool (*)()> kAccesses[] = {
    {"read", [] { return readRegMDIO(1, 1) == 0xFFFF; }},
    {"write", [] { return writeRegMDIO(1, 0, 0) == -1; }},
    {"link", [] { return !getlinkstatus(kLanPort); }},
};

// Retries included, one access holds its caller no longer than 5 s.
TEST(Phy, ASilentDspHoldsAnAccessForFiveSeconds) {
    sim::clock::freeze();
    silent_dsp = true;
    for (const auto& [name, gives_up] : kAccesses) {
        const auto start = platform::monotonic();
        EXPECT_TRUE(gives_up()) << name;
        EXPECT_LE(platform::monotonic() - start, 5s) << name;
    }
    silent_dsp = false;
}

// The DSP's commands take 2 s each, and the second sleep between them ends past the 5 s: no command follows it.
TEST(Phy, AnAccessEndsWithASleepThatRunsPastItsTime) {
    sim::clock::freeze();
    silent_dsp = true;
    late_wakeup_ms = 900;
    for (const auto& [name, gives_up] : kAccesses) {
        const auto start = platform::monotonic();
        EXPECT_TRUE(gives_up()) << name;
        // The 5 s, plus one short sleep that began just before they were over, plus the 900 ms by
        // which it ends late. One more command of 2 s would break the limit.
        EXPECT_LE(platform::monotonic() - start, 5s + 10ms + 900ms) << name;
    }
    late_wakeup_ms = 0;
    silent_dsp = false;
}

}  // namespace

// The DSP's time is its own, and never late.
uint16_t dctl_readRegMDII(uint32_t phy, uint32_t reg, uint32_t wait_ms) {
    // Waits no longer than the caller allows, so an access that shortens its last wait to the time
    // left gets it back in that time.
    if (silent_dsp) platform::sleep(std::chrono::milliseconds{std::min(wait_ms, 2000U)});
    // An MDIO bus that nothing drives reads as all ones. The check with contains also keeps the
    // lookup from creating the register.
    return phy == 1 && phy_registers.contains(reg) ? phy_registers[reg] : 0xFFFF;
}

// The reset and restart bits clear themselves.
int dctl_writeRegMDII(uint32_t phy, uint32_t reg, uint16_t value, uint32_t wait_ms) {
    if (silent_dsp) platform::sleep(std::chrono::milliseconds{std::min(wait_ms, 2000U)});
    if (phy != 1 || phy_registers.empty()) return -1;
    // Only register 0 has such bits, 0x8000 and 0x0200: a write of 0x3200 reads back as 0x3000.
    phy_registers[reg] = reg == 0 ? value & ~0x8200 : value;
    return 0;
}

}  // namespace gw::core
