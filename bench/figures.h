// gwbench's table: each figure beside a reference measured in the same run.
//
//     BENCHMARK(relay_rtp)->Apply(least_of_repetitions);
//     BENCHMARK(floor_copy_checksum)->Apply(least_of_repetitions);
//     const Comparison relay{"relay_rtp", "floor_copy_checksum", 5.0};
//
// A case reports its time per iteration. It runs in repetitions, which take turns at random with those of every other
// case, and its figure is the least of them.
//
// A case that measures in rounds of its own runs on its own, once. One that measures something else (a rate, a size)
// sets the counter "figure" and gives the unit as its label; one whose figure comes from its rounds may set the counter
// "spread" too. One that measures more than its own figure in the same rounds, its reference among them, reports the
// others by name.
#pragma once

#include <benchmark/benchmark.h>

namespace gw::bench {

// The two ways of measuring a case, one of which each case is given with `Apply`.
void least_of_repetitions(benchmark::internal::Benchmark* repeated);
void on_its_own(benchmark::internal::Benchmark* measured);

// Each program's way of keeping the firmware from the host. It runs first.
void isolate(char** argv);

// A figure named `name` in the table, as if a case of that name had measured it.
void report(const char* name, double value, const char* unit);

struct Comparison {
    // `goal` is the highest ratio of figure to reference that is wanted; 0 for none.
    Comparison(const char* name, const char* reference, double goal = 0);

    // Against a fixed limit, in the case's own unit.
    Comparison(const char* name, double limit);

    // Alone: a figure that others are measured above.
    explicit Comparison(const char* name);
};

}  // namespace gw::bench
