#include "sim/board/transceivers.h"

#include <algorithm>
#include <thread>

#include "sim/board/gpio.h"
#include "sim/board/line_ports.h"
#include "sim/clock/clock.h"
#include "sim/platform/transceiver_bank.h"

namespace gw::sim {
namespace {

using namespace std::chrono_literals;

// Time beyond this that the host has kept the board waiting is lost to the lines. Made up at once, it would bring the
// firmware a burst of frames that no line can carry.
constexpr clock::Duration kLongestCatchUp = 25ms;

[[noreturn]] void run(TransceiverBank& bank) {
    const auto pause = std::max<std::chrono::nanoseconds>(clock::real_time(2ms), 500us);
    for (clock::Duration next_tick = clock::now();;) {
        std::this_thread::sleep_for(pause);
        const clock::Duration now = clock::now();
        for (next_tick = std::max(next_tick, now - kLongestCatchUp); next_tick <= now; next_tick += 1ms) bank.tick();
    }
}

}  // namespace

void start_transceivers() {
    // Never destroyed: its thread runs until the power goes.
    static TransceiverBank& bank = *new TransceiverBank{board_gpio(), send_to_line};
    listen_to_lines([](unsigned line, LineRecord kind, Bytes data) { bank.receive(line, kind, data); });
    control::add("peb", [](control::Words words) { return bank.control(words); });
    std::thread{run, std::ref(bank)}.detach();
}

}  // namespace gw::sim
