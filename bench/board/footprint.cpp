// What the board costs its host: the firmware's processor time while it is idle, and memory with every channel busy,
// models included.
#include <benchmark/benchmark.h>

#include <array>
#include <ctime>
#include <map>
#include <thread>
#include <utility>

#include "bench/figures.h"
#include "sim/gwsim/peers.h"
#include "sim/host/process.h"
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

// The firmware's threads wake at the periods that the board's design gives them, and an idle board does little else,
// so together they fix the least that idling costs. Wake-ups a second, thread by thread.
struct Waker {
    const char* thread;
    double per_second;
};
constexpr std::array kWakers{
    Waker{"main loop: a pass, then 10 ms", 100},
    Waker{"system-link receive: waits at most 30 ms", 1000.0 / 30},
    Waker{"system-link transmit: 2 ms while idle", 500},
    Waker{"DSP receive: a 3 s select", 1.0 / 3},
    Waker{"UT timer: each second", 1},
    Waker{"layer 1: 5 ms passes", 200},
    Waker{"layer 2: 10 ms passes", 100},
    Waker{"layer 3: 10 ms passes", 100},
    Waker{"ISDN timer: 8 ms passes", 125},
    Waker{"console side: the tick checked every 100 ms", 10},
    Waker{"line monitor: 5 ms while nothing happens", 200},
    Waker{"maintenance login: a key looked for every 5 ms", 200},
    Waker{"cabinet monitor, stopped: 5 ms", 200},
    Waker{"web server: a 1 s select, then 20 ms", 2},
    Waker{"LLDP agent: a 1 s select", 1},
    Waker{"proxy expiry: every 200 jiffies", 1},
};
constexpr double kFirmwareWakes = [] {
    double sum = 0;
    for (const Waker& waker : kWakers) sum += waker.per_second;
    return sum;
}();

struct Usage {
    Seconds processor{};
    double sleeps = 0;
};

// The board's threads split in two: the firmware's, and the simulator's own (its models and bindings).
std::pair<Usage, Usage> usage_since(const std::map<pid_t, sim::ThreadUsage>& before,
                                    const std::map<pid_t, sim::ThreadUsage>& after) {
    Usage firmware;
    Usage models;
    for (const auto& [thread, now] : after) {
        const auto earlier = before.find(thread);
        const sim::ThreadUsage then = earlier == before.end() ? sim::ThreadUsage{} : earlier->second;
        Usage& share = now.name.starts_with(sim::kModelThreadPrefix) ? models : firmware;
        share.processor += now.processor - then.processor;
        share.sleeps += static_cast<double>(now.sleeps - then.sleeps);
    }
    return {firmware, models};
}

// The firmware's share, over the case's iterations of a second each. The models' share is a counter of its own.
void idle_board_processor(benchmark::State& state) {
    Site site;
    if (!site.boot()) return state.SkipWithError("the board did not register");
    const pid_t board = site.world.board_pid();
    const auto before = sim::thread_usage(board);
    if (before.empty()) return state.SkipWithError("the host's kernel keeps no processor time per thread");

    const auto start = sim::clock::now();
    for ([[maybe_unused]] auto iteration : state) sim::clock::sleep(1s);
    const Seconds elapsed = sim::clock::now() - start;
    const auto [firmware, models] = usage_since(before, sim::thread_usage(board));

    state.counters["figure"] = 100 * firmware.processor / elapsed;
    state.counters["wakes"] = firmware.sleeps / elapsed.count();
    state.counters["parts_wakes"] = kFirmwareWakes;
    state.counters["models"] = 100 * models.processor / elapsed;
    state.counters["models_wakes"] = models.sleeps / elapsed.count();
    state.SetLabel("% of a core");
}
BENCHMARK(idle_board_processor)->Iterations(10);

// A thread that does nothing but wake, as often as the firmware's threads wake together. Hosts differ widely in what
// a wake-up costs, and a loaded host makes each one dearer.
void floor_bare_wakes(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(Seconds{1 / kFirmwareWakes});
    const auto processor = [] {
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        return Seconds{std::chrono::seconds{used.tv_sec} + std::chrono::nanoseconds{used.tv_nsec}};
    };

    const Seconds before = processor();
    const auto start = Clock::now();
    auto wake = start;
    for ([[maybe_unused]] auto iteration : state) std::this_thread::sleep_until(wake += period);
    const Seconds elapsed = Clock::now() - start;
    state.counters["figure"] = 100 * (processor() - before) / elapsed;
    state.counters["wakes"] = static_cast<double>(state.iterations()) / elapsed.count();
    state.SetLabel("% of a core");
}
BENCHMARK(floor_bare_wakes)->Iterations(static_cast<benchmark::IterationCount>(10 * kFirmwareWakes));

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

// One thread that wakes often on one processor pays less for each wake-up than the board's threads do, each at its own
// slower period and many on processors that were idle: where the floor pays 10 us a wake-up, a bare thread that wakes
// every 5 ms pays 16 us. So an idle board costs more than its floor even while its passes do next to nothing, the more
// so on a quiet host, and the goal leaves room for that.
const Comparison processor{"idle_board_processor", "floor_bare_wakes", 3.0};
const Comparison memory{"memory_with_8_calls", 16.0};

}  // namespace
}  // namespace gw::bench
