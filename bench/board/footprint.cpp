// What the board costs its host, models included: the processor while it is idle, and memory with every channel busy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>

#include "bench/figures.h"
#include "sim/gwsim/peers.h"
#include "sim/world/state_directory.h"

namespace gw::bench {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr unsigned kLines = 4;
constexpr unsigned kPorts = 2 * kLines;

bool await(const std::function<bool()>& condition) {
    for (const auto deadline = sim::clock::now() + 60s; !condition(); sim::clock::sleep(10ms)) {
        if (sim::clock::now() > deadline) return false;
    }
    return true;
}

// A new board in real time, with a KORB and a phone on each line.
struct Site {
    static sim::BoardOptions options() {
        const std::filesystem::path directory = sim::program_directory() / "../boards/footprint";
        std::filesystem::remove_all(directory);
        return {.state = directory, .config = {{"ISDMODE", "NT-MODE"}}};
    }

    [[nodiscard]] bool boot() {
        world.power_on();
        return await([this] { return peers.phone(kLines - 1) != nullptr; });
    }

    sim::World world{options()};
    sim::Peers peers{world, kLines};
};

Seconds processor_time(pid_t process) {
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(process, &clock) == 0) clock_gettime(clock, &used);
    return std::chrono::seconds{used.tv_sec} + std::chrono::nanoseconds{used.tv_nsec};
}

// Over the case's iterations, each a sleep.
void measure_load(benchmark::State& state, pid_t process, sim::clock::Duration sleep) {
    const auto start = sim::clock::now();
    const Seconds before = processor_time(process);
    for ([[maybe_unused]] auto iteration : state) sim::clock::sleep(sleep);
    state.counters["figure"] = 100 * (processor_time(process) - before) / (sim::clock::now() - start);
    state.SetLabel("% of a core");
}

void idle_board_processor(benchmark::State& state) {
    Site site;
    if (!site.boot()) return state.SkipWithError("the board did not register");
    measure_load(state, site.world.board_pid(), 1s);
}
BENCHMARK(idle_board_processor)->Iterations(10);

// The firmware's threads poll, some 1700 times a second together, and hosts differ widely in what a wake-up costs.
void floor_wake_every_ms(benchmark::State& state) { measure_load(state, getpid(), 1ms); }
BENCHMARK(floor_wake_every_ms)->Iterations(3000);

void memory_with_8_calls(benchmark::State& state) {
    Site site;
    if (!site.boot()) return state.SkipWithError("the board did not register");

    for (unsigned port = 0; port < kPorts; ++port) {
        const auto phone = site.peers.phone(port / 2);
        phone->dial({"201", port % 2 + 1});
        phone->station().speak(static_cast<sim::phone::BChannel>(port % 2), sim::far_party::sine_voice(440));
        const bool heard = await([&] {
            const auto party = site.peers.far_party(port);
            return party && !party->packets().empty();
        });
        if (!heard) return state.SkipWithError("a call sent no RTP");
    }
    for ([[maybe_unused]] auto iteration : state) sim::clock::sleep(1s);
    state.counters["figure"] = static_cast<double>(sim::peak_resident_kb(site.world.board_pid())) / 1024;
    state.SetLabel("MB");
}
BENCHMARK(memory_with_8_calls)->Iterations(5);

const Comparison processor{"idle_board_processor", 5.0};
const Comparison waking{"idle_board_processor", "floor_wake_every_ms"};
const Comparison memory{"memory_with_8_calls", 16.0};

}  // namespace
}  // namespace gw::bench
