// Runs under QEMU. One stream of 172-byte RTP packets enters eth0, has both addresses and both ports translated, and
// leaves by eth1: first through netfwd.ko, then through the kernel's own forwarding with nftables. Prints the
// microseconds a packet of each, the generator's share included.
#include <algorithm>
#include <chrono>
#include <fstream>

#include "common/abi/netfwd.h"
#include "common/packet_headers.h"
#include "platform/devices.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"

namespace gw::bench {
namespace {

using namespace abi;

constexpr uint32_t kBoard = ipv4(10, 10, 10, 253);
constexpr int kRounds = 5;

void build_network(const sim::Descriptor& lan) {
    const std::string outside = " netns " + sim::network_path(lan.get());
    sim::must_run("ip link add eth0 address 02:00:00:00:00:05 up type veth peer name lan0" + outside +
                  " && ip link add eth1 up type veth peer name dsp0" + outside +
                  " && ip address add 10.10.10.253/24 dev eth0 && ip address add 10.20.0.1/24 dev eth1"
                  " && ip neighbour add 10.20.0.2 lladdr 02:00:00:00:00:77 dev eth1 && modprobe pktgen");
    sim::in_network(lan.get(), [] {
        sim::must_run(
            "ip link set lan0 up && ip link set dsp0 up && cd /proc/thread-self/net/pktgen && "
            "echo add_device lan0 >kpktgend_0 && for line in 'count 20000' 'pkt_size 214' 'dst 10.10.10.253' "
            "'src_min 10.10.10.2' 'dst_mac 02:00:00:00:00:05' 'udp_dst_min 8002' 'udp_dst_max 8002' 'flag UDPCSUM'; "
            "do echo $line >lan0; done");
    });
}

long packets_forwarded() {
    long count = 0;
    std::ifstream{"/sys/class/net/eth1/statistics/tx_packets"} >> count;
    return count;
}

// The best of several rounds, since the host has other things to do too.
double measure(const sim::Descriptor& lan) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const long before = packets_forwarded();
        const auto start = std::chrono::steady_clock::now();
        sim::in_network(lan.get(), [] { sim::write_setting("/proc/thread-self/net/pktgen/pgctrl", "start\n"); });
        const std::chrono::duration<double, std::micro> time = std::chrono::steady_clock::now() - start;

        const long forwarded = packets_forwarded() - before;
        if (forwarded == 0) sim::fail("nothing was forwarded");
        best = std::min(best, time.count() / static_cast<double>(forwarded));
    }
    return best;
}

double through_netfwd(const sim::Descriptor& lan) {
    sim::must_run("load-modules netfwd");
    const int device = platform::open_device("/dev/netfwdc");
    const auto command = [device](unsigned number, auto record) {
        if (platform::control_device(device, number, mutable_bytes_of(record)) != 0) sim::fail("netfwd refuses");
    };
    const RelayAddress from{ipv4(10, 20, 0, 1), 50000, 0, {6, {2, 0, 0, 0, 0, 5}}};
    const RelayAddress to{ipv4(10, 20, 0, 2), 9000, 0, {6, {2, 0, 0, 0, 0, 0x77}}};
    command(IOCTL_SET_PORTMAP, relay_portmap_req<1>{1, {{{0, kBoard, 8002, 8033}}}});
    command(IOCTL_ADD_RELAY, relay_add_req{10, 0, {kBoard, 8002}});
    command(IOCTL_ADD_NODE, relay_node_req{10, 0, from, to, 0, 128, 0, NODE_DEV_DSP});

    const double time = measure(lan);
    platform::close_device(device);
    sim::must_run("rmmod netfwd");
    return time;
}

double through_nftables(const sim::Descriptor& lan) {
    sim::write_setting("/proc/sys/net/ipv4/ip_forward", "1");
    sim::must_run(
        "modprobe -a nft_chain_nat nft_nat && nft 'add table ip relay; "
        "add chain ip relay arriving { type nat hook prerouting priority -100; }; "
        "add chain ip relay leaving { type nat hook postrouting priority 100; }; "
        "add rule ip relay arriving udp dport 8002 dnat to 10.20.0.2:9000; "
        "add rule ip relay leaving udp dport 9000 snat to 10.20.0.1:50000'");
    return measure(lan);
}

}  // namespace
}  // namespace gw::bench

int main() {
    const gw::sim::Descriptor lan = gw::sim::new_network();
    gw::bench::build_network(lan);
    const double netfwd = gw::bench::through_netfwd(lan);
    std::printf("figures: %f %f\n", netfwd, gw::bench::through_nftables(lan));
}
