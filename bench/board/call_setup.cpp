// From the KORB's first connect command to the call's first RTP packet at the far party, in real time. Two ticks of the
// main loop and one packet interval of it are fixed.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/figures.h"
#include "sim/models/far_party/far_party.h"
#include "sim/models/korb/voice.h"
#include "sim/world/state_directory.h"
#include "sim/world/world.h"

namespace gw::bench {
namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr unsigned kCalls = 41;

std::optional<Milliseconds> time_one_call(sim::Korb& korb, unsigned port) {
    const sim::far_party::FarParty party;
    const auto start = sim::clock::now();
    if (!sim::korb_voice::connect_call(korb, port, {.rtp_port = party.port()})) return std::nullopt;
    while (party.datagrams().empty()) {
        if (sim::clock::now() - start > 10s) return std::nullopt;
        sim::clock::sleep(1ms);
    }
    const Milliseconds taken = party.datagrams().front().arrival - start;
    if (!sim::korb_voice::release_port(korb, port) || !korb.sync()) return std::nullopt;
    return taken;
}

void call_setup_median(benchmark::State& state) {
    const std::filesystem::path directory = sim::program_directory() / "../boards/call_setup";
    std::filesystem::remove_all(directory);
    sim::World world{{.state = directory}};
    sim::Korb korb;
    world.power_on();
    if (!korb.await_registration()) return state.SkipWithError("the board did not register");

    std::vector<Milliseconds> times;
    for ([[maybe_unused]] auto iteration : state) {
        // The last call ended on a tick; a KORB's commands come at any time within one.
        sim::clock::sleep(times.size() * 10'000us / kCalls);
        const auto taken = time_one_call(korb, times.size() % 8);
        if (!taken) return state.SkipWithError("a call sent no RTP");
        times.push_back(*taken);
    }
    std::sort(times.begin(), times.end());
    state.counters["figure"] = times[times.size() / 2].count();
    state.SetLabel("ms");
}
BENCHMARK(call_setup_median)->Iterations(kCalls)->Apply(on_its_own);

const Comparison call_setup{"call_setup_median", 60.0};

}  // namespace
}  // namespace gw::bench
