// The KORB's data on four B channels at once, with as much coming back, in the simulated board's own time. The figure
// is what a byte takes on each line; 64 kbit/s is 125 us.
#include <benchmark/benchmark.h>

#include "app/isdn/l1l2/b_channel.h"
#include "bench/figures.h"
#include "tests/support/bri_stack.h"

namespace gw::bench {
namespace {

constexpr unsigned kLines = 4;
constexpr unsigned kMainLoopPassMs = 10;
constexpr unsigned kPasses = 3000;
constexpr size_t kFrameSize = 800;  // the most that one command carries
constexpr size_t kFramesInFlight = 3;

void b_channel_four_lines(benchmark::State& state) {
    test::BriStack stack{{.freeze_clock = false}};
    for (uint8_t line = 0; line < kLines; ++line) {
        stack.plug(line);
        isdn::ppp_enable(2 * line);
    }
    stack.run(100);

    const test::Buffer frame(kFrameSize, 0x5A);
    std::array<size_t, kLines> in_flight{};
    size_t frames = 0;
    for ([[maybe_unused]] auto iteration : state) {
        for (unsigned pass = 0; pass < kPasses; ++pass) {
            const auto line = static_cast<uint8_t>(pass % kLines);
            for (const test::Buffer& sent : stack.take_sent(line, sim::LineRecord::kB1Frame)) {
                stack.chips.receive(line, sim::LineRecord::kB1Frame, sent);
                --in_flight[line];
                ++frames;
            }
            if (in_flight[line] < kFramesInFlight) {
                isdn::ppp_xferdata(2 * line, frame);
                ++in_flight[line];
            }
            stack.run(kMainLoopPassMs);
        }
    }
    state.counters["figure"] = 1000.0 * kPasses * kMainLoopPassMs * kLines / static_cast<double>(frames * kFrameSize);
    state.SetLabel("us");
}
BENCHMARK(b_channel_four_lines)->Iterations(1)->Apply(on_its_own);

// The line's rate, and 2 % for flags and check sequences.
const Comparison b_channel{"b_channel_four_lines", 127.5};

}  // namespace
}  // namespace gw::bench
