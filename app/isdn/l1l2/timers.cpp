#include "app/isdn/l1l2/timers.h"

#include "app/core/console/print.h"
#include "app/core/trace_switches.h"

namespace gw::isdn {
namespace {

std::array<COM_TIMER_CELL, 8> L1_Timer;
std::array<COM_TIMER_CELL, 40> L2_Timer;  // one for each of 32 data links, and T201 or T202 for each line
std::array<COM_TIMER_CELL, 96> L3_Timer;  // for each of 8 calls: four of its own, and one for each of 8 terminals

uint16_t current_tick() { return static_cast<uint16_t>(TIME_TICK_10ms); }

// The tick may have moved on before the pool has been checked, so a cell that is due counts as 0 ticks away.
uint16_t ticks_left(const COM_TIMER_CELL& cell, uint16_t now) { return static_cast<uint16_t>(cell.expiry - now); }

// The link that points at the first running cell that `wanted` accepts, or the link that ends the list.
template <typename Predicate>
uint8_t& find_running(COM_TIMER_POOL& pool, Predicate wanted) {
    uint8_t* link = &pool.running;
    while (*link != kNoCell && !wanted(pool.cells[*link])) link = &pool.cells[*link].next;
    return *link;
}

uint8_t& find_running(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id) {
    return find_running(
        pool, [=](const COM_TIMER_CELL& cell) { return cell.channel == channel && cell.tei == tei && cell.id == id; });
}

// Takes the cell that `from` points at out of its list, and puts it where `to` points.
void move_cell(COM_TIMER_POOL& pool, uint8_t& from, uint8_t& to) {
    const uint8_t index = from;
    from = pool.cells[index].next;
    pool.cells[index].next = to;
    to = index;
}

bool start(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id, uint8_t count) {
    if (pool.idle == kNoCell) return false;
    const uint16_t now = current_tick();
    const uint16_t duration = tvalue[raw(id)];

    COM_TIMER_CELL& cell = pool.cells[pool.idle];
    cell = {static_cast<uint16_t>(now + duration), channel, tei, cell.next, id, count};
    move_cell(pool, pool.idle,
              find_running(pool, [=](const COM_TIMER_CELL& other) { return ticks_left(other, now) >= duration; }));
    return true;
}

std::optional<COM_TIMER_CELL> stop(COM_TIMER_POOL& pool, uint8_t& link) {
    if (link == kNoCell) return std::nullopt;
    const COM_TIMER_CELL cell = pool.cells[link];
    move_cell(pool, link, pool.idle);
    return cell;
}

// The switch of the layer that owns the pool.
bool traced(const COM_TIMER_POOL& pool) {
    if (&pool == &L1_TmrBlk) return core::tr_l1_Flag;
    if (&pool == &L2_TmrBlk) return core::tr_l2_Flag;
    return core::tr_l3_Flag;
}

bool report(const COM_TIMER_POOL& pool, bool started, uint8_t channel, TimerId id) {
    if (!started && traced(pool)) core::mt_printf("chn=%d, no timer cell for %s\r\n", channel, TCONST_NAME[raw(id)]);
    return started;
}

}  // namespace

COM_TIMER_POOL L1_TmrBlk;
COM_TIMER_POOL L2_TmrBlk;
COM_TIMER_POOL L3_TmrBlk;

std::atomic<uint32_t> TIME_TICK_10ms;
std::atomic<uint32_t> TIME_TICK_50ms;

void init_timer_pools() {
    COM_InitTimers(L3_TmrBlk, L3_Timer);
    COM_InitTimers(L2_TmrBlk, L2_Timer);
    COM_InitTimers(L1_TmrBlk, L1_Timer);
    TIME_TICK_10ms = 0;
    TIME_TICK_50ms = 0;
}

bool advance_tick() {
    const uint32_t tick = ++TIME_TICK_10ms;
    for (COM_TIMER_POOL* pool : {&L1_TmrBlk, &L2_TmrBlk, &L3_TmrBlk}) COM_CheckTimerAndMoveToTOutQ(*pool);
    if (tick % 5 != 0) return false;
    ++TIME_TICK_50ms;
    return true;
}

void COM_InitTimers(COM_TIMER_POOL& pool, std::span<COM_TIMER_CELL> cells) {
    const std::lock_guard lock{pool.mutex};
    pool.cells = cells;
    pool.idle = pool.running = pool.expired_head = pool.expired_tail = kNoCell;
    for (size_t index = cells.size(); index-- > 0;) {
        cells[index] = {.next = pool.idle};
        pool.idle = static_cast<uint8_t>(index);
    }
}

bool COM_AssignTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id, uint8_t count) {
    std::unique_lock lock{pool.mutex};
    const bool started = start(pool, channel, tei, id, count);
    lock.unlock();
    return report(pool, started, channel, id);
}

bool COM_RestartTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id) {
    const auto old = COM_DeleteTimer(pool, channel, tei, id);
    return COM_AssignTimer(pool, channel, tei, id, old ? old->count : 0);
}

std::optional<COM_TIMER_CELL> COM_DeleteTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id) {
    const std::lock_guard lock{pool.mutex};
    return stop(pool, find_running(pool, channel, tei, id));
}

void COM_DeleteAllTimer(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei) {
    const auto owned = [=](const COM_TIMER_CELL& cell) { return cell.channel == channel && cell.tei == tei; };
    const std::lock_guard lock{pool.mutex};
    while (stop(pool, find_running(pool, owned))) {
    }
}

bool COM_IsTimerRunning(COM_TIMER_POOL& pool, uint8_t channel, uint8_t tei, TimerId id) {
    const std::lock_guard lock{pool.mutex};
    return find_running(pool, channel, tei, id) != kNoCell;
}

bool COM_CheckTimerAndMoveToTOutQ(COM_TIMER_POOL& pool) {
    const std::lock_guard lock{pool.mutex};
    bool moved = false;
    while (pool.running != kNoCell && pool.cells[pool.running].expiry == current_tick()) {
        const uint8_t index = pool.running;
        move_cell(pool, pool.running,
                  pool.expired_head == kNoCell ? pool.expired_head : pool.cells[pool.expired_tail].next);
        pool.expired_tail = index;
        moved = true;
    }
    return moved;
}

std::optional<COM_TIMER_CELL> COM_GetTimerBlock(COM_TIMER_POOL& pool) {
    const std::lock_guard lock{pool.mutex};
    if (pool.expired_head == kNoCell) return std::nullopt;
    return pool.cells[pool.expired_head];
}

void COM_MoveToTimerPoolFromTOutQ(COM_TIMER_POOL& pool) {
    const std::lock_guard lock{pool.mutex};
    stop(pool, pool.expired_head);
}

std::optional<COM_TIMER_CELL> take_expired_timer(COM_TIMER_POOL& pool) {
    const auto cell = COM_GetTimerBlock(pool);
    if (cell) COM_MoveToTimerPoolFromTOutQ(pool);
    return cell;
}

}  // namespace gw::isdn
