// netfwd.ko beside nftables, in one boot of a real kernel. The measuring is done by guest/forwarding_rate.cpp.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

#include "bench/figures.h"
#include "sim/host/process.h"
#include "tests/support/sandbox.h"

namespace gw::bench {
namespace {

std::array<double, 2> boot_and_measure() {
    const std::string build = test::kBuildDirectory;
    const std::string output =
        sim::run_shell(build + "/qemu/boot-kernel --fast " + build + "/bin/forwarding_rate").output;

    std::array<double, 2> figures{};
    const size_t at = output.find("figures: ");
    if (at == std::string::npos || std::sscanf(&output[at], "figures: %lf %lf", &figures[0], &figures[1]) != 2) {
        std::fputs(output.c_str(), stderr);
    }
    return figures;
}

void report(benchmark::State& state, size_t which) {
    static const std::array<double, 2> figures = boot_and_measure();
    if (figures[which] == 0) return state.SkipWithError("the guest has measured nothing");
    for ([[maybe_unused]] auto once : state) state.counters["figure"] = figures[which];
    state.SetLabel("us");
}

void qemu_netfwd(benchmark::State& state) { report(state, 0); }
void qemu_nftables(benchmark::State& state) { report(state, 1); }

BENCHMARK(qemu_netfwd)->Iterations(1);
BENCHMARK(qemu_nftables)->Iterations(1);
const Comparison kForwarding{"qemu_netfwd", "qemu_nftables", 1.0};

}  // namespace
}  // namespace gw::bench
