// What every file of the voice calls shares: ports, their streams, and the lock over their state.
//
// The main thread, the maintenance task and the fax threads all work on calls, and wait for the DSP while they do.
// They do so under one recursive lock. The DSP's receive thread delivers the answers that they wait for, so it never
// takes that lock: what it shares with them is atomic or has a leaf lock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "app/callctl/port.h"
#include "app/core/board.h"

namespace gw::callctl {

template <typename Value>
using PerPort = std::array<Value, core::kMaxChannels>;

enum class Leg : uint8_t { kFirst = 1, kSecond = 2 };
enum class Direction : uint8_t { kReceive = 1, kTransmit = 2 };

inline constexpr std::array kLegs{Leg::kFirst, Leg::kSecond};
inline constexpr std::array kDirections{Direction::kReceive, Direction::kTransmit};

template <typename Value>
using PerLeg = std::array<Value, kLegs.size()>;

constexpr size_t index_of(Leg leg) { return leg == Leg::kFirst ? 0 : 1; }
constexpr size_t index_of(Direction direction) { return direction == Direction::kReceive ? 0 : 1; }

// One direction of one leg: what a connect command sets up.
struct Stream {
    Leg leg = Leg::kFirst;
    Direction direction = Direction::kReceive;
};

// Host order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
};

// The operations that other folders call take the lock themselves. Hold it to keep several of them together.
[[nodiscard]] std::unique_lock<std::recursive_mutex> lock_calls();

}  // namespace gw::callctl
