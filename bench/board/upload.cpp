// Uploading and installing an image of 4 MB, in seconds of the board's clock, which runs faster here to spare the wait.
// The server takes 1024 bytes of a file in a pass and pauses 20 ms after each: that alone is the floor.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/figures.h"
#include "sim/host/process.h"
#include "sim/world/state_directory.h"
#include "sim/world/world.h"
#include "tests/support/images.h"

namespace gw::bench {
namespace {

constexpr size_t kImageSize = 4 << 20;
constexpr unsigned kSpeed = 4;
constexpr double kFloorSeconds = kImageSize / 1024.0 * 0.020;

void upload_4mb(benchmark::State& state) {
    const std::filesystem::path directory = sim::program_directory() / "../boards/upload";
    std::filesystem::remove_all(directory);
    sim::World world{{.state = directory, .speed = kSpeed}};
    const auto key = packer::SigningKey::load(directory / "signing.key");
    std::ofstream{directory / "QVK1T.rom"} << test::signed_image(*key, {test::image_entry(5, test::noise(kImageSize))});
    world.power_on();

    const std::string curl = "curl -s --noproxy '*' --retry 30 --retry-connrefused http://10.10.10.253/ ";
    sim::must_run(curl + "-o /dev/null");
    for ([[maybe_unused]] auto iteration : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = sim::run_shell(curl + "-H Expect: -F f=@'" + (directory / "QVK1T.rom").string() + "'");
        if (answer.output.find("upsuccess") == std::string::npos) return state.SkipWithError("the upload failed");
        state.counters["figure"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * kSpeed;
    }
    state.SetLabel("s");
}
BENCHMARK(upload_4mb)->Iterations(1)->Apply(on_its_own);

const Comparison upload{"upload_4mb", kFloorSeconds * 1.25};

}  // namespace
}  // namespace gw::bench
