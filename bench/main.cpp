#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace gw::bench {
namespace {

// Unless told otherwise, each case runs in repetitions of at least 50 ms, which take turns at random with the others'
// so that a moment of noise on the host falls on a figure and on its reference alike.
constexpr std::array kDefaults{"--benchmark_repetitions=12", "--benchmark_enable_random_interleaving=true",
                               "--benchmark_min_time=0.05"};
constexpr char kLeast[] = "min";

struct Row {
    std::string name;
    std::string reference;  // empty: `goal` is a fixed limit, or none when it is 0
    double goal = 0;
};

struct Figure {
    double value = 0;
    std::string unit;
    double spread = 0;  // 0 when the case has not told one
};

std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

std::map<std::string, Figure>& reported() {
    static std::map<std::string, Figure> all;
    return all;
}

class Collector : public benchmark::ConsoleReporter {
public:
    // Progress goes to standard error; standard output is for the table alone.
    Collector() : ConsoleReporter(OO_None) { SetOutputStream(&std::cerr); }

    // A repeated case comes here twice: with its repetitions, which are not shown, and with their statistics, of which
    // the least gives its figure.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool repetition = run.run_type == Run::RT_Iteration && run.repetitions > 1;
            if (!repetition || run.error_occurred) shown.push_back(run);
            failed |= run.error_occurred;
            if (run.error_occurred) continue;

            const std::string& name = run.run_name.function_name;
            if (repetition) {
                unmeasured.insert(name);
            } else if (run.run_type == Run::RT_Iteration) {
                figures[name] = figure_of(run);
            } else if (run.aggregate_name == kLeast) {
                unmeasured.erase(name);
                figures[name] = figure_of(run);
            }
        }
        ConsoleReporter::ReportRuns(shown);
    }

    // Whether every case has given its figure.
    [[nodiscard]] bool complete() const {
        for (const std::string& name : unmeasured) {
            std::fprintf(stderr, "gwbench: %s was repeated without the statistic \"%s\"\n", name.c_str(), kLeast);
        }
        return !failed && unmeasured.empty();
    }

    std::map<std::string, Figure> figures;

private:
    static Figure figure_of(const Run& run) {
        const auto own = run.counters.find("figure");
        if (own == run.counters.end()) return {run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
        const auto spread = run.counters.find("spread");
        return {own->second.value, run.report_label, spread == run.counters.end() ? 0 : spread->second.value};
    }

    bool failed = false;
    std::set<std::string> unmeasured;  // repeated cases whose statistics have not come
};

// "126.7 us", or with a spread "3.12 ±0.40 us"; the number right-aligned in ten characters, or thirteen with a spread.
std::string text_of(const Figure& figure) {
    std::array<char, 64> number{};
    int length = 0;
    if (figure.spread > 0) {
        length = std::snprintf(number.data(), number.size(), "%.2f \u00B1%.2f", figure.value, figure.spread) - 1;
    } else {
        length = std::snprintf(number.data(), number.size(), "%.1f", figure.value);
    }
    std::array<char, 96> text{};
    const int width = figure.spread > 0 ? 13 : 10;
    std::snprintf(text.data(), text.size(), "%*s%s %-6s", std::max(width - length, 0), "", number.data(),
                  figure.unit.c_str());
    return text.data();
}

void print_table(const std::map<std::string, Figure>& figures) {
    std::printf("\n%-26s %17s   %-26s %17s %7s  %s\n", "case", "figure", "reference", "", "ratio", "goal");
    for (const Row& row : rows()) {
        const auto own = figures.find(row.name);
        const auto other = figures.find(row.reference);
        const bool fixed = row.reference.empty();
        if (own == figures.end() || (!fixed && other == figures.end())) continue;
        if (fixed && row.goal == 0) {
            std::printf("%-26s %s\n", row.name.c_str(), text_of(own->second).c_str());
            continue;
        }

        const Figure reference = fixed ? Figure{row.goal, own->second.unit} : other->second;
        const double ratio = own->second.value / reference.value;
        const double goal = fixed ? 1 : row.goal;
        std::printf("%-26s %s   %-26s %s %7.2f", row.name.c_str(), text_of(own->second).c_str(),
                    fixed ? "limit" : row.reference.c_str(), text_of(reference).c_str(), ratio);
        if (goal > 0) std::printf("  at most %.2f%s", goal, ratio <= goal ? "" : ": MISSED");
        std::printf("\n");
    }
}

}  // namespace

void report(const char* name, double value, const char* unit) { reported()[name] = {value, unit}; }

void least_of_repetitions(benchmark::internal::Benchmark* repeated) {
    repeated->ComputeStatistics(kLeast, [](const std::vector<double>& values) {
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    });
}

void on_its_own(benchmark::internal::Benchmark* measured) { measured->Repetitions(1); }

Comparison::Comparison(const char* name, const char* reference, double goal) {
    rows().push_back({name, reference, goal});
}

Comparison::Comparison(const char* name, double limit) { rows().push_back({name, "", limit}); }

Comparison::Comparison(const char* name) { rows().push_back({name, "", 0}); }

}  // namespace gw::bench

int main(int argc, char** argv) {
    gw::bench::isolate(argv);

    // The defaults come first, so that the same flags given on the command line win.
    std::vector<char*> arguments{argv[0]};
    for (const char* flag : gw::bench::kDefaults) arguments.push_back(const_cast<char*>(flag));
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;

    gw::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    collector.figures.merge(gw::bench::reported());
    gw::bench::print_table(collector.figures);
    return collector.complete() ? 0 : 1;
}
