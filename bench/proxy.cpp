// What the signalling proxy costs a SIP message of a dialog that it follows, as the number of dialogs grows.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/figures.h"
#include "common/abi/netfwd_proxy.h"
#include "kmod/netfwd/relay/packet_hooks.h"
#include "sim/kernel/interfaces.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/packets.h"
#include "tests/support/relay_traffic.h"

namespace gw::bench {
namespace {

using namespace gw::test;
using sim::kernel::Interface;

constexpr Place kServer{ipv4(10, 10, 10, 60), 5060};
constexpr Place kProxy{kBoardAddress, 5060};
constexpr unsigned kClients = 4;

Buffer bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Only the Call-ID differs from one message to the next; branch, tag and CSeq stay the same, so it
// alone tells the dialogs apart.
std::string invite(const std::string& call_id) {
    return "INVITE sip:200@example.org SIP/2.0\r\nVia: SIP/2.0/UDP 10.10.10.60:5060;branch=z9hG4bK1\r\n"
           "From: <sip:100@example.org>;tag=s\r\nTo: <sip:200@example.org>\r\nCall-ID: " +
           call_id + "\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
}

// Each message is a new packet, which the proxy sends on: the server repeats its INVITE of one of the dialogs.
void sip_sessions(benchmark::State& state, unsigned sessions) {
    sim::kernel::take_log();
    if (if_init() != 0) return state.SkipWithError("netfwd did not load");

    using namespace abi;
    // A refused command does not return at once: `ready` carries it to the check after the loop,
    // so that the callback and the module are still taken down.
    bool ready = netfwd_command(IOCTL_PRX_SIGNAL, prx_signal_req{kProxyStart, relay_address(kProxy, kBoardMac)}) == 0;
    ready &= netfwd_command(IOCTL_PRX_SIGSVR,
                            prx_sigsvr_req{kProxyAdd, 0, kProtocolUdp, {}, relay_address(kServer, kPeerMac)}) == 0;
    for (unsigned n = 0; n < kClients; ++n) {
        // The limit of 2000 lies above the 1000 dialogs of the larger case, even if a single
        // client were given them all.
        prx_sipcli_req client{.server_type = kProtocolUdp,
                              .direction = ClientDirection::kTxRx,
                              .max_sessions = 2000,
                              .server = relay_address(kServer),
                              .client = relay_address({ipv4(10, 10, 10, 71 + n), 5060}, kPeerMac)};
        ready &= netfwd_command(IOCTL_PRX_SIPCLI, client) == 0;
    }

    benchmark::IterationCount sent = 0;
    sim::kernel::on_transmit(Interface::kEth0, [&sent](Bytes) { ++sent; });
    gwk_netdev* const lan = &sim::kernel::device_of(Interface::kEth0);
    const auto from_server = [lan](const Buffer& message) {
        // The packet is made inside the timed loop, so its making is part of the figure in both
        // cases alike.
        relay::if_prerouting_fn(sim::kernel::make_packet(ip_frame({}), udp_datagram(kServer, kProxy, message)), lan);
    };
    std::vector<Buffer> messages;
    for (unsigned n = 0; n < sessions; ++n) {
        // This untimed pass sends each dialog's first INVITE, so the timed loop sends only
        // repeats.
        messages.push_back(bytes_of(invite("call-" + std::to_string(n) + "@10.10.10.60")));
        from_server(messages.back());
    }
    ready &= sent == sessions;

    // Counting starts again, so that the frames can be compared with the timed rounds alone.
    sent = 0;
    size_t next = 0;
    for ([[maybe_unused]] auto round : state) {
        from_server(messages[next]);
        // Goes round the dialogs in turn: with 10 of them, the eleventh round sends the first
        // message again.
        if (++next == messages.size()) next = 0;
    }
    if (!ready || sent != state.iterations()) state.SkipWithError("not every message was sent on");

    // The callback refers to the local `sent`, so it is taken off before the function returns.
    sim::kernel::on_transmit(Interface::kEth0, {});
    if_exit();
}

void proxy_sip_10(benchmark::State& state) { sip_sessions(state, 10); }
void proxy_sip_1000(benchmark::State& state) { sip_sessions(state, 1000); }

BENCHMARK(proxy_sip_10)->Apply(least_of_repetitions);
BENCHMARK(proxy_sip_1000)->Apply(least_of_repetitions);
// A hundred times the dialogs may cost a message at most three times as much: 2.5 us beside 1.0 us
// passes, 3.5 us is marked as missed. A miss shows in the table but leaves the exit status alone.
const Comparison many_sessions{"proxy_sip_1000", "proxy_sip_10", 3.0};

}  // namespace
}  // namespace gw::bench
