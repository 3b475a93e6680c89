// The protocol timers of all three layers: a pool of cells for each, driven by one tick.
//
// The timer thread moves an expired cell to its pool's time-out queue. The owning layer reads it from there on its
// next pass, releases it and acts on it. A timer is known by its channel, TEI and id. Any thread may call; each call
// holds the pool's lock, which is a leaf.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "common/bytes.h"

namespace gw::isdn {

inline constexpr std::chrono::milliseconds kTick{15};

// clang-format off
enum class TimerId : uint8_t {
    T302, T303, T304, T305, T306, T308, T309, T310, T312, T313, T316, T318, T319, T322,  // Q.931
    T200, T201, T202, T203,                                                              // Q.921
    T1, T2, T3, T_DR,                                                                    // I.430
    T2XX,
    T_KORB,  // layer 3 waits for the KORB's answer to a SETUP or a RELEASE
};

// Both by timer id. The durations are in ticks.
inline constexpr std::array<uint16_t, 24> tvalue{
    1000, 266, 1000, 2000, 200, 266, 6000, 2666, 400, 266, 8000, 266, 266, 266,
    66, 66, 133, 666,
    666, 666, 466, 46,
    6,
    1000,
};
inline constexpr std::array<const char*, 24> TCONST_NAME{
    "T302", "T303", "T304", "T305", "T306", "T308", "T309", "T310", "T312", "T313", "T316", "T318", "T319", "T322",
    "T200", "T201", "T202", "T203",
    "T1", "T2", "T3", "T_DR",
    "T2XX",
    "T_KORB",
};
// clang-format on

inline constexpr uint8_t kNoCell = 0xFF;

struct COM_TIMER_CELL {
    uint16_t expiry = 0;    // the low 16 bits of a tick
    uint8_t channel = 127;  // the line; for layer 3 the B-channel id
    uint8_t tei = 255;
    uint8_t next = kNoCell;
    TimerId id{};
    uint8_t count = 0;  // the owner's: how often the timer has run before
};

struct COM_TIMER_POOL {
    std::mutex mutex;
    std::span<COM_TIMER_CELL> cells;
    uint8_t idle = kNoCell;
    uint8_t running = kNoCell;  // sorted by expiry
    uint8_t expired_head = kNoCell;
    uint8_t expired_tail = kNoCell;
};

extern COM_TIMER_POOL L1_TmrBlk;
extern COM_TIMER_POOL L2_TmrBlk;
extern COM_TIMER_POOL L3_TmrBlk;

// Counts ticks of kTick, whatever the name says; the second counts every fifth.
extern std::atomic<uint32_t> TIME_TICK_10ms;
extern std::atomic<uint32_t> TIME_TICK_50ms;

// Empties the three pools and sets the tick to 0.
void init_timer_pools();

// One tick: expired cells of the three pools go to their time-out queues. True on every fifth.
bool advance_tick();

void COM_InitTimers(COM_TIMER_POOL& pool, std::span<COM_TIMER_CELL> cells);

// False when no cell is free; the console is told if the pool's layer traces. A running timer with the same key keeps
// running.
bool COM_AssignTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id, uint8_t count);

// Starts it anew with the count that it had, or 0.
bool COM_RestartTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id);

// These see running timers only: one that has expired stays in the time-out queue.
std::optional<COM_TIMER_CELL> COM_DeleteTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id);
void COM_DeleteAllTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei);
[[nodiscard]] bool COM_IsTimerRunning(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id);

// True when something moved. Expiry is tested for equality, so this must run at every tick.
bool COM_CheckTimerAndMoveToTOutQ(COM_TIMER_POOL& pool);

// The head of the time-out queue: read it, release it, or both. Only the pool's own layer calls these.
[[nodiscard]] std::optional<COM_TIMER_CELL> COM_GetTimerBlock(COM_TIMER_POOL& pool);
void COM_MoveToTimerPoolFromTOutQ(COM_TIMER_POOL& pool);
[[nodiscard]] std::optional<COM_TIMER_CELL> take_expired_timer(COM_TIMER_POOL& pool);

}  // namespace gw::isdn
