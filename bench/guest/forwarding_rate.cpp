// Runs under QEMU. pktgen sends 172-byte RTP packets from another namespace into eth0, and each way of treating them is
// timed in turn, round after round, so that the host's load falls on all of them alike:
//
//     pktgen, lan0 ---- eth0 10.10.10.253 | the way | eth1 10.20.0.1 ---- dsp0, where 10.20.0.2 would be
//
//   baseline            a rule at the first hook drops the stream: what is left is the generator and the first hop
//   nftables, netfwd    both addresses and both ports translated, the packet sent on by eth1
//   netfwd_8_streams    eight such streams at once, pktgen taking their ports in turn
//   netfwd_srtp         netfwd with an SRTP transmit context on the node
//
// pktgen's own header lies where RTP has its first word, and its sequence number does not change, while SRTP sends no
// index twice. So in every way a rule at the first hook makes a plain 12-byte RTP header of it, with pktgen's count as
// the sequence number. The rule also takes the cost of the copy that the first change of a packet makes, since pktgen
// holds on to what it sends, which no network driver does.
//
// Prints "measured WAY MICROSECONDS" for each way in each round: the time of the generator's run over its packets. A
// way that does not treat every packet as it should ends the program.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

#include "common/abi/netfwd.h"
#include "common/abi/netfwd_srtp.h"
#include "common/packet_headers.h"
#include "platform/devices.h"
#include "platform/proc_files.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"

namespace gw::bench {
namespace {

using namespace abi;

constexpr uint32_t kBoard = ipv4(10, 10, 10, 253);
constexpr uint16_t kFirstPort = 8002;
constexpr int kRounds = 15;
constexpr int kRunsInRound = 10;
constexpr long kPackets = 2000;
constexpr long kFrameSize = 14 + 20 + 8 + 172;
constexpr long kSrtpTagSize = 10;

constexpr unsigned kStreams = 8;

// pktgen's header is a magic word, its count and a time; the count's low half becomes the sequence number.
constexpr char kRtpHeaderRule[] = "@th,64,8 set 0x80 @th,80,16 set @th,112,16";

void build_network(const sim::Descriptor& lan) {
    const std::string outside = " netns " + sim::network_path(lan.get());
    sim::must_run(
        "ip link add eth0 address 02:00:00:00:00:05 up type veth peer name lan0" + outside +
        " && ip link add eth1 up type veth peer name dsp0" + outside +
        " && ip address add 10.10.10.253/24 dev eth0 && ip address add 10.20.0.1/24 dev eth1"
        " && ip neighbour add 10.20.0.2 lladdr 02:00:00:00:00:77 dev eth1 && modprobe -a pktgen nft_chain_nat nft_nat");
    sim::in_network(lan.get(), [] {
        sim::must_run(
            "ip link set lan0 up && ip link set dsp0 up && cd /proc/thread-self/net/pktgen && "
            "echo add_device lan0 >kpktgend_0 && for line in 'pkt_size 214' 'dst 10.10.10.253' 'src_min 10.10.10.2' "
            "'dst_mac 02:00:00:00:00:05' "
            "'udp_dst_min 8002' 'udp_dst_max 8002' 'flag UDPCSUM' 'flag NO_TIMESTAMP'; do echo $line >lan0; done");
    });
}

std::string read_file(const std::string& path) {
    std::ifstream file{path};
    return {std::istreambuf_iterator<char>{file}, {}};
}

long read_number(const std::string& path) {
    long number = -1;
    std::ifstream{path} >> number;
    if (number < 0) sim::fail("cannot read " + path);
    return number;
}

long number_in(std::string_view text) {
    long number = -1;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Of /proc/net/snmp: the IP layer counts a packet just before the first hook. The file is read while a run is watched,
// so it is parsed no further than needed: its first line names the IP counters, the second gives them.
long ip_received(std::string_view snmp) {
    constexpr std::string_view kNames = "Ip: Forwarding DefaultTTL InReceives ";
    const size_t values = snmp.find("\nIp: ");
    if (!snmp.starts_with(kNames) || values == std::string_view::npos) sim::fail("the kernel counts no IP packets");

    const char* at = snmp.data() + values + 5;
    const char* const end = snmp.data() + snmp.size();
    long number = -1;
    for (int column = 0; column < 3 && at < end; ++column) {
        while (at < end && *at == ' ') ++at;
        at = std::from_chars(at, end, number).ptr;
    }
    return number;
}

struct Counts {
    long received = ip_received(read_file("/proc/net/snmp"));
    long sent = read_number("/sys/class/net/eth1/statistics/tx_packets");
    long sent_bytes = read_number("/sys/class/net/eth1/statistics/tx_bytes");

    Counts operator-(const Counts& before) const {
        Counts difference = *this;
        difference.received -= before.received;
        difference.sent -= before.sent;
        difference.sent_bytes -= before.sent_bytes;
        return difference;
    }
};

// Its ports are kFirstPort and those above it.
struct Stream {
    const sim::Descriptor& lan;
    unsigned ports = 1;
    std::function<void()> before_each_run = [] {};
};

// Empty when the way has treated every packet as it should; else what it has done.
using Check = std::function<std::string(const Counts&)>;

std::string forwarded(const Counts& counts, long frame_size) {
    if (counts.sent == kPackets && counts.sent_bytes == kPackets * frame_size) return {};
    return std::to_string(counts.sent) + " of " + std::to_string(kPackets) + " packets left, in " +
           std::to_string(counts.sent_bytes) + " bytes";
}

// A kernel file read again and again through one descriptor.
class PolledFile {
public:
    explicit PolledFile(const char* path) : descriptor_{open(path, O_RDONLY | O_CLOEXEC)} {
        if (descriptor_.get() < 0) sim::fail(std::string{"cannot open "} + path);
    }

    std::string_view read() {
        const ssize_t size = pread(descriptor_.get(), text_.data(), text_.size(), 0);
        return {text_.data(), static_cast<size_t>(std::max<ssize_t>(size, 0))};
    }

private:
    sim::Descriptor descriptor_;
    std::array<char, 8192> text_{};
};

void start(const Stream& stream, long packets) {
    stream.before_each_run();
    sim::in_network(stream.lan.get(), [&] {
        for (const std::string& line :
             {"count " + std::to_string(packets), "udp_dst_max " + std::to_string(kFirstPort + stream.ports)}) {
            sim::write_setting("/proc/thread-self/net/pktgen/lan0", line + "\n");
        }
        sim::write_setting("/proc/thread-self/net/pktgen/pgctrl", "start\n");
    });
}

// The emulator translates code when it first runs, so each way is run briefly before it is measured.
void warm_up(const Stream& stream) { start(stream, kPackets); }

// Whose count tells that a packet has been treated.
enum class Last { kArrival, kDeparture };

// The time from the first packet's entry into eth0 to the last one's arrival at the IP layer, or to its departure from
// eth1. Neither pktgen's own time nor that of its control file will do: the first ends when the generator has sent its
// packets, which may be before the kernel has treated them all, and the second goes in steps of 100 ms. This thread
// watches on the second processor, while pktgen and all that its packets cause run on the first; when the host stalls
// the guest in a software interrupt, the kernel leaves the interrupt's later work to a thread on the first processor,
// and the two share it.
double run_microseconds(const Stream& stream, Last last) {
    PolledFile generated_packets{"/sys/class/net/eth0/statistics/rx_packets"};
    PolledFile arrivals{"/proc/net/snmp"};
    PolledFile departures{"/sys/class/net/eth1/statistics/tx_packets"};
    const auto count = [&](Last which) {
        return which == Last::kArrival ? ip_received(arrivals.read()) : number_in(departures.read());
    };
    const long before_first = number_in(generated_packets.read());
    const long treated = count(last);

    using Clock = std::chrono::steady_clock;
    std::atomic<bool> generated{false};
    Clock::time_point first;
    Clock::time_point end;
    std::thread watcher{[&] {
        Clock::time_point deadline = Clock::time_point::max();
        const auto waiting = [&] {
            if (generated && deadline == Clock::time_point::max()) deadline = Clock::now() + std::chrono::seconds{2};
            return Clock::now() < deadline;
        };
        while (number_in(generated_packets.read()) == before_first && waiting()) {
        }
        first = Clock::now();
        while (count(last) - treated < kPackets && waiting()) {
        }
        end = Clock::now();
    }};
    start(stream, kPackets);
    generated = true;
    watcher.join();
    return std::chrono::duration<double, std::micro>{end - first}.count() / kPackets;
}

// Prints the microseconds a packet of the best of a few runs: a run that the host has stalled for a moment shows in the
// rounds' spread, and the best of a round is its least disturbed run.
void measure(const std::string& way, const Stream& stream, Last last, const Check& check) {
    double best = 0;
    for (int run = 0; run < kRunsInRound; ++run) {
        const Counts before;
        const double microseconds = run_microseconds(stream, last);
        const std::string failure = check(Counts{} - before);
        if (!failure.empty()) sim::fail(way + ": " + failure);
        best = run == 0 ? microseconds : std::min(best, microseconds);
    }
    std::printf("measured %s %.4f\n", way.c_str(), best);
}

// One table, whose chain is the first hook of IPv4: the stream's RTP header, and what follows it.
class FirstHookRule {
public:
    explicit FirstHookRule(const std::string& then = "") {
        sim::must_run(
            "nft 'add table ip bench; add chain ip bench first { type filter hook prerouting priority raw; }; "
            "add rule ip bench first udp dport " +
            std::to_string(kFirstPort) + "-" + std::to_string(kFirstPort + kStreams - 1) + " " + kRtpHeaderRule + " " +
            then + "'");
    }
    FirstHookRule(const FirstHookRule&) = delete;
    FirstHookRule& operator=(const FirstHookRule&) = delete;
    ~FirstHookRule() { sim::must_run("nft delete table ip bench"); }
};

class Netfwd {
public:
    Netfwd() {
        sim::must_run("load-modules netfwd");
        device_ = platform::open_device("/dev/netfwdc");
        if (device_ < 0) sim::fail("cannot open /dev/netfwdc");
        command(IOCTL_SET_PORTMAP, relay_portmap_req<1>{1, {{{0, kBoard, kFirstPort, kFirstPort + 31}}}});
    }
    Netfwd(const Netfwd&) = delete;
    Netfwd& operator=(const Netfwd&) = delete;
    ~Netfwd() {
        platform::close_device(device_);
        sim::must_run("rmmod netfwd");
    }

    template <typename Record>
    void command(unsigned number, Record record) const {
        if (platform::control_device(device_, number, mutable_bytes_of(record)) != 0) {
            sim::fail("netfwd refuses command " + std::to_string(number));
        }
    }

    // The board's port kFirstPort + stream, relayed to the DSP's port 9000 + stream.
    SocketAddress relay(unsigned stream, uint32_t type = 0) const {
        const auto offset = static_cast<uint16_t>(stream);
        const RelayAddress from{ipv4(10, 20, 0, 1), static_cast<uint16_t>(50000 + offset), 0, {6, {2, 0, 0, 0, 0, 5}}};
        const RelayAddress to{ipv4(10, 20, 0, 2), static_cast<uint16_t>(9000 + offset), 0, {6, {2, 0, 0, 0, 0, 0x77}}};
        command(IOCTL_ADD_RELAY,
                relay_add_req{
                    static_cast<int32_t>(10 + stream), type, {kBoard, static_cast<uint16_t>(kFirstPort + offset)}});
        command(IOCTL_ADD_NODE,
                relay_node_req{static_cast<int32_t>(10 + stream), 0, from, to, 0, 128, 0, NODE_DEV_DSP});
        return {to.address, to.port};
    }

    // As call control sets one up: AES in counter mode with a 128-bit key, HMAC-SHA1 with an 80-bit tag.
    void protect_towards(SocketAddress destination) const {
        srtp_sa_req request{.flags = kSrtpTransmit};
        SrtpContext& context = request.context;
        context.destination = destination;
        context.add = 1;
        context.cipher = kSrtpCipherCounter;
        context.authentication = kSrtpAuthenticationHmacSha1;
        context.family_marker = kSrtpFamilyMarker;
        context.family = kSrtpFamilyAes;
        context.key_length = 16;
        context.salt_length = 14;
        context.tag_length = kSrtpTagSize;
        for (uint8_t& byte : context.key) byte = 0x2B;
        for (uint8_t& byte : context.salt) byte = 0x0E;
        context.window = 128;
        command(IOCTL_SET_SRTP, request);
    }

private:
    int device_ = -1;
};

void baseline(const sim::Descriptor& lan) {
    const FirstHookRule dropping{"drop"};
    warm_up({lan});
    measure("baseline", {lan}, Last::kArrival, [](const Counts& counts) -> std::string {
        if (counts.received == kPackets && counts.sent == 0) return {};
        return std::to_string(counts.received) + " of " + std::to_string(kPackets) + " packets arrived, " +
               std::to_string(counts.sent) + " left";
    });
}

void through_nftables(const sim::Descriptor& lan) {
    const FirstHookRule header;
    sim::write_setting("/proc/sys/net/ipv4/ip_forward", "1");
    sim::must_run(
        "nft 'add table ip relay; "
        "add chain ip relay arriving { type nat hook prerouting priority -100; }; "
        "add chain ip relay leaving { type nat hook postrouting priority 100; }; "
        "add rule ip relay arriving udp dport 8002 dnat to 10.20.0.2:9000; "
        "add rule ip relay leaving udp dport 9000 snat to 10.20.0.1:50000'");
    warm_up({lan});
    measure("nftables", {lan}, Last::kDeparture, [](const Counts& counts) { return forwarded(counts, kFrameSize); });
    sim::must_run("nft delete table ip relay");
    sim::write_setting("/proc/sys/net/ipv4/ip_forward", "0");
}

void through_netfwd(const sim::Descriptor& lan) {
    const FirstHookRule header;
    const Netfwd netfwd;
    netfwd.relay(0);
    warm_up({lan});
    measure("netfwd", {lan}, Last::kDeparture, [](const Counts& counts) { return forwarded(counts, kFrameSize); });
}

// Each head's line of relay_ports begins with its port and its count of packets received.
std::map<unsigned, long> received_by_port() {
    std::istringstream ports{platform::read_driver_file("relay_ports").value_or("")};
    std::map<unsigned, long> received;
    for (std::string line; std::getline(ports, line);) {
        unsigned port = 0;
        long count = 0;
        if (std::sscanf(line.c_str(), "%u: %ld", &port, &count) == 2) received[port] = count;
    }
    return received;
}

void through_netfwd_streams(const sim::Descriptor& lan, unsigned streams) {
    const FirstHookRule header;
    const Netfwd netfwd;
    for (unsigned stream = 0; stream < streams; ++stream) netfwd.relay(stream);
    warm_up({lan, streams});
    std::map<unsigned, long> before = received_by_port();
    measure("netfwd_" + std::to_string(streams) + "_streams", {lan, streams}, Last::kDeparture,
            [&](const Counts& counts) {
                std::string failure = forwarded(counts, kFrameSize);
                const std::map<unsigned, long> after = received_by_port();
                if (after.size() != streams) failure += " " + std::to_string(after.size()) + " relays";
                for (const auto& [port, count] : after) {
                    const long received = count - before[port];
                    if (received != kPackets / streams) {
                        failure += " port " + std::to_string(port) + " has received " + std::to_string(received);
                    }
                }
                before = after;
                return failure;
            });
}

// pktgen counts its packets from 1 again in each run, so each run gets a new context.
void through_netfwd_srtp(const sim::Descriptor& lan) {
    const FirstHookRule header;
    const Netfwd netfwd;
    const SocketAddress destination = netfwd.relay(0, RELAY_TYPE_SRTP);
    const Stream stream{lan, 1, [&] {
                            netfwd.command(IOCTL_DEL_SRTP, srtp_del_req{kSrtpTransmit});
                            netfwd.protect_towards(destination);
                        }};
    warm_up(stream);
    measure("netfwd_srtp", stream, Last::kDeparture,
            [](const Counts& counts) { return forwarded(counts, kFrameSize + kSrtpTagSize); });
}

// Between two ways nothing of either may remain.
void expect(bool condition, const std::string& way, const std::string& failure) {
    if (!condition) sim::fail(way + ": " + failure);
}

void expect_clean(const std::string& way) {
    const sim::CommandResult rules = sim::run_shell("nft list ruleset");
    expect(rules.status == 0 && rules.output.empty(), way, "left rules behind:\n" + rules.output);
    const sim::CommandResult modules = sim::run_shell("grep '^netfwd ' /proc/modules");
    expect(modules.output.empty(), way, "left netfwd loaded");
    expect(read_number("/proc/sys/net/ipv4/ip_forward") == 0, way, "left forwarding on");
}

}  // namespace
}  // namespace gw::bench

int main() {
    using namespace gw::bench;
    // pktgen's thread is that of the first processor, and the watcher stays off it.
    cpu_set_t second{};
    CPU_SET(1, &second);
    gw::sim::check(sched_setaffinity(0, sizeof second, &second), "sched_setaffinity");
    // No arrival may be dropped while the kernel's thread catches up: see run_microseconds().
    gw::sim::write_setting("/proc/sys/net/core/netdev_max_backlog", std::to_string(4 * kPackets) + "\n");

    const gw::sim::Descriptor lan = gw::sim::new_network();
    build_network(lan);
    for (int round = 0; round < kRounds; ++round) {
        baseline(lan);
        expect_clean("baseline");
        through_nftables(lan);
        expect_clean("nftables");
        through_netfwd(lan);
        expect_clean("netfwd");
        through_netfwd_streams(lan, kStreams);
        expect_clean("netfwd_8_streams");
        through_netfwd_srtp(lan);
        expect_clean("netfwd_srtp");
        std::fflush(stdout);
    }
}
