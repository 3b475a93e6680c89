// What the world and gwmain-sim agree on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::sim {

// The descriptors with which gwmain-sim is started.
inline constexpr int kWireNamespaceFd = 3;  // the network namespace that holds kWireInterface
inline constexpr int kLinesFd = 4;          // SEQPACKET; a record is a line number, a LineRecord and its data
inline constexpr int kControlFd = 5;        // the listening socket of sim/control
inline constexpr int kPoweredFd = 6;        // closed once the board's files and interfaces are in place

// The board's end of the LAN cable.
inline constexpr char kWireInterface[] = "wire0";

// gwmain-sim's exit status when the watchdog has expired.
inline constexpr int kWatchdogExpired = 75;

inline constexpr unsigned kLineCount = 4;
inline constexpr size_t kMaxLineRecord = 8192;

enum class LineRecord : uint8_t {
    kDFrame = 0x00,
    kB1Frame = 0x01,
    kB2Frame = 0x02,
    kB1Samples = 0x11,
    kB2Samples = 0x12,

    // These two never appear on a line's own socket.
    kPlugs = 0xF0,  // to the board: one byte, the number of far ends now plugged in
    kSide = 0xF1,   // from the board: one byte, 1 when it is the network side; the captures need it
};

}  // namespace gw::sim
