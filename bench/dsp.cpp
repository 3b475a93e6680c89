// A DSP command and its answer through the whole control stack, against a model that answers at once.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <thread>

#include "app/dspctl/dctl.h"
#include "bench/figures.h"
#include "platform/descriptor.h"
#include "sim/host/process.h"

namespace gw::bench {
namespace {

using namespace dspctl;

constexpr uint32_t kConnection = 0;

const MspCommand& tone_control() {
    static const MspCommand command{MSP_CLASS_VOIP, MSP_TYPE_CONFIG_REQ, 0x805B, {0x17}};
    return command;
}

bool open_connection() {
    // The pair is added only when eth1 is missing, so a link left from earlier is reused.
    sim::must_run("ip link show eth1 >/dev/null 2>&1 || ip link add eth1 type veth peer name eth0");
    // The order matters: library, device, then connection, and the first non-zero result stops the
    // chain.
    return DCTL_Init() == 0 && DCTL_OpenDevice(0) == 0 &&
           DCTL_CreateConnection(0, kConnection, ConnectionType::kVoip, 0, 1) == 0;
}

void dsp_pass_through(benchmark::State& state) {
    // Google Benchmark calls this function repeatedly; the static opens the connection once,
    // outside the timed loop, and keeps a failure for later calls.
    static const bool ready = open_connection();
    const GtlMsg message = make_message(kApplicationMessage, 0, tone_control().bytes());
    for (auto _ : state) {
        if (!ready || DCTL_PassThru(kConnection, CommandLevel::kConnection, message) != 0) {
            state.SkipWithError("the DSP model does not answer");
            break;
        }
    }
}
// Real time counts the wait for the answer, which this thread's CPU time would miss.
BENCHMARK(dsp_pass_through)->UseRealTime()->Apply(least_of_repetitions);

// The same bytes to another thread and back, over the kind of socket that stands in for the DSP's.
void floor_socket_round_trip(benchmark::State& state) {
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, so one receive takes one whole request.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return state.SkipWithError("no socket");
    platform::Descriptor near{ends[0]};
    const platform::Descriptor far{ends[1]};
    std::thread echo{[&far] {
        std::array<uint8_t, 64> bytes{};
        // Ends when recv returns 0, the other end being closed, or a negative error.
        for (ssize_t size = 0; (size = ::recv(far.get(), bytes.data(), bytes.size(), 0)) > 0;) {
            ::send(far.get(), bytes.data(), static_cast<size_t>(size), 0);
        }
    }};

    const Bytes request = tone_control().bytes();
    std::array<uint8_t, 64> answer{};
    for (auto _ : state) {
        ::send(near.get(), request.data(), request.size(), 0);
        benchmark::DoNotOptimize(::recv(near.get(), answer.data(), answer.size(), 0));
    }
    // Closing this end must come before the join: it ends the echo's loop, without which join()
    // would wait forever.
    near.reset();
    echo.join();
}
BENCHMARK(floor_socket_round_trip)->UseRealTime()->Apply(least_of_repetitions);

// With a floor of 10 microseconds, the goal is met up to 20.
const Comparison pass_through{"dsp_pass_through", "floor_socket_round_trip", 2.0};

}  // namespace
}  // namespace gw::bench
