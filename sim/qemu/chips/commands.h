// /dev/gwchips: how a process drives the chip models that the helper module carries.
#pragma once

#include <array>
#include <cstdint>

namespace gw::sim::chips {

inline constexpr unsigned kMajor = 243;

enum Command : unsigned {
    kSetLines = 10,  // argument: 2 or 4
    kPlug,           // argument: bit n set when line n has a far end
    kOffer,          // a Frame from the far end; -EAGAIN while the line is taken
    kTick,           // a millisecond; fills a TickReport
    kTake,           // fills the next Frame that the board has sent in the last tick
};

struct Frame {
    uint8_t line = 0;
    uint8_t channel = 0;  // 0 D, 1 B1, 2 B2
    uint16_t length = 0;
    std::array<uint8_t, 2048> data{};
};

struct TickReport {
    uint8_t frames = 0;        // waiting for kTake
    uint8_t network_side = 0;  // bit n: line n
    bool watchdog_expired = false;
};

}  // namespace gw::sim::chips
