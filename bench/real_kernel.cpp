// netfwd.ko in the packet path of a real kernel, beside nftables, in one boot. The guest (guest/forwarding_rate.cpp)
// times each way of treating one pktgen stream, round after round. Each figure but the baseline's is what a packet
// costs above the baseline: the way's best round less the baseline's best round. Its spread is the interquartile
// range of the same difference taken round by round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "bench/figures.h"
#include "sim/host/check.h"
#include "sim/host/process.h"
#include "tests/support/sandbox.h"

namespace gw::bench {
namespace {

// The boot takes up to two minutes and the rounds a few more, on a loaded host.
constexpr std::chrono::minutes kDeadline{15};

using Rounds = std::map<std::string, std::vector<double>>;

// Empty when the guest has failed or stalled; then its console is on standard error.
std::optional<Rounds> boot_and_measure() {
    const std::string build = test::kBuildDirectory;
    std::array<int, 2> ends{};
    sim::check(pipe2(ends.data(), O_CLOEXEC), "pipe");
    const sim::Descriptor reading{ends[0]};
    sim::Descriptor writing{ends[1]};
    std::optional<sim::Process> guest{
        std::in_place, sim::Spawn{{build + "/qemu/boot-kernel", "--fast", build + "/bin/forwarding_rate"},
                                  {{writing.get(), STDOUT_FILENO}}}};
    writing.reset();

    // The console since the program's start, kernel messages included.
    std::string console;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{reading.get(), POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0) continue;
        std::array<char, 4096> chunk{};
        const ssize_t size = read(reading.get(), chunk.data(), chunk.size());
        if (size > 0) console.append(chunk.data(), static_cast<size_t>(size));
        ended = size == 0;
    }
    const int status = ended ? sim::shell_status(guest->wait()) : -1;
    guest.reset();  // a guest that has stalled goes with its emulator

    Rounds rounds;
    std::istringstream lines{console};
    for (std::string line; std::getline(lines, line);) {
        std::array<char, 64> way{};
        double microseconds = 0;
        if (std::sscanf(line.c_str(), "measured %63s %lf", way.data(), &microseconds) == 2) {
            rounds[way.data()].push_back(microseconds);
        }
    }
    if (status == 0 && !rounds.empty()) return rounds;

    std::fputs(console.c_str(), stderr);
    std::fprintf(stderr, "forwarding_rate: %s\n",
                 ended ? "the guest has failed" : "the guest has stalled, and has been stopped");
    return std::nullopt;
}

struct Figure {
    double value = 0;
    double spread = 0;
};

double interquartile_range(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto quartile = [&values](double which) {
        const double at = which * static_cast<double>(values.size() - 1);
        const auto below = static_cast<size_t>(at);
        const size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
    };
    return quartile(0.75) - quartile(0.25);
}

double best(const std::vector<double>& rounds) { return *std::min_element(rounds.begin(), rounds.end()); }

// Without a figure when the guest has not measured both ways in every round.
std::optional<Figure> figure_of(const std::string& way) {
    static const std::optional<Rounds> rounds = boot_and_measure();
    if (!rounds) return std::nullopt;
    const auto base = rounds->find("baseline");
    const auto own = rounds->find(way);
    if (base == rounds->end() || own == rounds->end() || own->second.size() != base->second.size()) {
        return std::nullopt;
    }
    if (own == base) return Figure{best(base->second), interquartile_range(base->second)};

    std::vector<double> costs;
    for (size_t round = 0; round < base->second.size(); ++round) {
        costs.push_back(own->second[round] - base->second[round]);
    }
    return Figure{best(own->second) - best(base->second), interquartile_range(costs)};
}

void report(benchmark::State& state, const char* way) {
    const std::optional<Figure> figure = figure_of(way);
    if (!figure) return state.SkipWithError("the guest has measured nothing");
    for ([[maybe_unused]] auto once : state) {
        state.counters["figure"] = figure->value;
        state.counters["spread"] = figure->spread;
    }
    state.SetLabel("us");
}

void qemu_baseline(benchmark::State& state) { report(state, "baseline"); }
void qemu_nftables(benchmark::State& state) { report(state, "nftables"); }
void qemu_netfwd(benchmark::State& state) { report(state, "netfwd"); }
void qemu_netfwd_8_streams(benchmark::State& state) { report(state, "netfwd_8_streams"); }
void qemu_netfwd_srtp(benchmark::State& state) { report(state, "netfwd_srtp"); }

BENCHMARK(qemu_baseline)->Iterations(1)->Apply(on_its_own);
BENCHMARK(qemu_nftables)->Iterations(1)->Apply(on_its_own);
BENCHMARK(qemu_netfwd)->Iterations(1)->Apply(on_its_own);
BENCHMARK(qemu_netfwd_8_streams)->Iterations(1)->Apply(on_its_own);
BENCHMARK(qemu_netfwd_srtp)->Iterations(1)->Apply(on_its_own);
const Comparison kBaseline{"qemu_baseline"};
const Comparison kForwarding{"qemu_netfwd", "qemu_nftables", 1.0};
const Comparison kStreams{"qemu_netfwd_8_streams", "qemu_netfwd", 1.2};
const Comparison kSrtp{"qemu_netfwd_srtp", "qemu_netfwd"};

}  // namespace
}  // namespace gw::bench
