#include <cstdio>
#include <list>
#include <thread>

#include "platform/devices.h"
#include "sim/board/line_ports.h"
#include "sim/host/check.h"
#include "sim/host/process.h"
#include "sim/qemu/chips/commands.h"
#include "sim/qemu/guest/guest.h"

namespace gw::sim {
namespace {

using namespace std::chrono_literals;

// An emulated processor is slow to switch threads, so the chips are run for several milliseconds at a time. What a busy
// host takes beyond that is lost to them, and to the watchdog.
constexpr auto kRound = 5ms;
constexpr auto kLongestCatchUp = 25ms;

int device = -1;

std::mutex mutex;
unsigned plugged = 0;
std::list<chips::Frame> waiting;

void take_from_line(unsigned line, LineRecord kind, Bytes data) {
    const std::lock_guard lock{mutex};
    if (kind == LineRecord::kPlugs) {
        plugged = ByteReader{data}.u8() != 0 ? plugged | 1U << line : plugged & ~(1U << line);
        waiting.remove_if([](const chips::Frame& frame) { return (plugged >> frame.line & 1) == 0; });
        platform::command_device(device, chips::kPlug, plugged);
    } else if (kind <= LineRecord::kB2Frame) {
        chips::Frame& frame = waiting.emplace_back(chips::Frame{static_cast<uint8_t>(line), raw(kind)});
        frame.length = static_cast<uint16_t>(copy_bytes(frame.data, data));
    }
}

// A channel that refuses a frame also refuses the later ones, so their order is kept.
void offer_waiting_frames() {
    const std::lock_guard lock{mutex};
    waiting.remove_if([](chips::Frame& frame) {
        return platform::control_device(device, chips::kOffer, mutable_bytes_of(frame)) != -EAGAIN;
    });
}

// False when the watchdog has expired.
bool tick() {
    static uint8_t network_side = 0;
    offer_waiting_frames();
    chips::TickReport report;
    if (platform::control_device(device, chips::kTick, mutable_bytes_of(report)) != 0) fail("the chips do not run");

    for (unsigned line = 0; report.network_side != network_side && line < kLineCount; ++line) {
        send_to_line(line, LineRecord::kSide, std::array{static_cast<uint8_t>(report.network_side >> line & 1)});
    }
    network_side = report.network_side;

    for (unsigned count = 0; count < report.frames; ++count) {
        if (chips::Frame frame; platform::control_device(device, chips::kTake, mutable_bytes_of(frame)) == 0) {
            send_to_line(frame.line, LineRecord{frame.channel}, Bytes{frame.data}.first(frame.length));
        }
    }
    return !report.watchdog_expired;
}

void run() {
    for (auto next = std::chrono::steady_clock::now();; std::this_thread::sleep_for(kRound)) {
        const auto now = std::chrono::steady_clock::now();
        for (next = std::max(next, now - kLongestCatchUp); next <= now; next += 1ms) {
            if (tick()) continue;
            std::printf("\nwatchdog: expired\n");
            return power_down(kWatchdogExpired);
        }
    }
}

}  // namespace

void start_chips(unsigned lines) {
    must_run("load-modules gwchips");
    device = platform::open_device("/dev/gwchips");
    if (platform::command_device(device, chips::kSetLines, lines) != 0) fail("the chips do not answer");
    listen_to_lines(take_from_line);
    std::thread{run}.detach();
}

}  // namespace gw::sim
