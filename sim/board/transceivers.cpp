#include "sim/board/transceivers.h"

#include <algorithm>
#include <thread>

#include "sim/board/gpio.h"
#include "sim/board/line_ports.h"
#include "sim/clock/clock.h"
#include "sim/host/process.h"
#include "sim/platform/transceiver_bank.h"

namespace gw::sim {
namespace {

using namespace std::chrono_literals;

// Time beyond this that the host has kept the board waiting is lost to the lines. Made up at once, it would bring the
// firmware a burst of frames that no line can carry.
constexpr clock::Duration kLongestCatchUp = 25ms;

// Waking up is nearly all that an idle board costs its host, so lines that have been quiet this long get their ticks
// in larger batches.
constexpr clock::Duration kQuietAfter = 500ms;

[[noreturn]] void run(TransceiverBank& bank) {
    clock::Duration quiet_from{};
    for (clock::Duration next_tick = clock::now();;) {
        const auto pause = clock::real_time(next_tick < quiet_from ? 2ms : 10ms);
        std::this_thread::sleep_for(std::max<std::chrono::nanoseconds>(pause, 500us));
        const clock::Duration now = clock::now();
        if (bank.take_activity()) quiet_from = now + kQuietAfter;
        for (next_tick = std::max(next_tick, now - kLongestCatchUp); next_tick <= now; next_tick += 1ms) bank.tick();
    }
}

}  // namespace

void start_transceivers() {
    // Never destroyed: its thread runs until the power goes.
    static TransceiverBank& bank = *new TransceiverBank{board_gpio(), send_to_line};
    listen_to_lines([](unsigned line, LineRecord kind, Bytes data) { bank.receive(line, kind, data); });
    control::add("peb", [](control::Words words) { return bank.control(words); });
    start_model_thread("peb", [] { run(bank); });
}

}  // namespace gw::sim
