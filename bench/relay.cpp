// What the relay costs a voice packet, from the pre-routing hook to the device's transmit.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/figures.h"
#include "kmod/netfwd/relay/packet_hooks.h"
#include "sim/kernel/interfaces.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/packets.h"
#include "tests/support/relay_traffic.h"

namespace gw::bench {
namespace {

using namespace gw::test;
using sim::kernel::Interface;

// The hook only reads a packet that it relays, so each stream's one packet serves again and again.
void relay_streams(benchmark::State& state, unsigned streams) {
    sim::kernel::take_log();
    if (if_init() != 0) return state.SkipWithError("netfwd did not load");

    bool ready = create_heads(streams);
    std::vector<gwk_packet*> packets;
    for (unsigned stream = 0; stream < streams; ++stream) {
        ready &= netfwd_command(abi::IOCTL_ADD_NODE, transmit_node(stream)) == 0;
        packets.push_back(
            sim::kernel::make_packet(ip_frame({}), udp_datagram(lan_side(stream), dsp_side(stream), rtp_packet())));
    }
    benchmark::IterationCount sent = 0;
    sim::kernel::on_transmit(Interface::kEth0, [&sent](Bytes) { ++sent; });

    gwk_netdev* const lan = &sim::kernel::device_of(Interface::kEth0);
    size_t next = 0;
    for ([[maybe_unused]] auto round : state) {
        relay::if_prerouting_fn(packets[next], lan);
        if (++next == streams) next = 0;
    }
    if (!ready || sent != state.iterations()) state.SkipWithError("not every packet was relayed");

    sim::kernel::on_transmit(Interface::kEth0, {});
    for (gwk_packet* packet : packets) gwk_packet_free(packet);
    if_exit();
}

void relay_rtp(benchmark::State& state) { relay_streams(state, 1); }
void relay_rtp_32(benchmark::State& state) { relay_streams(state, 32); }

void floor_copy_checksum(benchmark::State& state) {
    const Buffer packet = udp_datagram(lan_side(), dsp_side(), rtp_packet());
    Buffer copy(packet.size());
    for ([[maybe_unused]] auto round : state) {
        std::memcpy(copy.data(), packet.data(), packet.size());
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(internet_checksum(copy));
    }
}

BENCHMARK(relay_rtp)->Apply(least_of_repetitions);
BENCHMARK(relay_rtp_32)->Apply(least_of_repetitions);
BENCHMARK(floor_copy_checksum)->Apply(least_of_repetitions);
// No goal: beside the floor this measures the simulated kernel's boundary, which the product does not have.
const Comparison one_stream{"relay_rtp", "floor_copy_checksum"};
const Comparison many_streams{"relay_rtp_32", "relay_rtp", 1.2};

}  // namespace
}  // namespace gw::bench
