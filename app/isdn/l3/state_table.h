// The state machines of layer 3 are sparse, so each is written as the list of its filled cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

class States {
public:
    constexpr States(std::initializer_list<CallState> states) {
        for (const CallState state : states) bits_ |= uint32_t{1} << raw(state);
    }

    [[nodiscard]] static constexpr States all_but(States excepted) {
        excepted.bits_ = ~excepted.bits_;
        return excepted;
    }

    [[nodiscard]] constexpr bool has(CallState state) const { return (bits_ >> raw(state) & 1) != 0; }
    [[nodiscard]] constexpr bool overlaps(States other) const { return (bits_ & other.bits_) != 0; }

private:
    uint32_t bits_ = 0;
};

inline constexpr States kEveryState = States::all_but({});

template <typename Event, typename Handler>
struct Cell {
    States states;
    Event event;
    Handler* handler;
};

using MessageCell = Cell<MessageType, void(Call&, const Message&)>;
using TimerCell = Cell<TimerId, void(Call&, Run)>;

// Runs the handler of the state and the event. False when that cell is empty.
template <typename Event, typename Handler, size_t N, typename... Arguments>
bool run_cell(const Cell<Event, Handler> (&table)[N], CallState state, Event event, Arguments&&... arguments) {
    for (const auto& cell : table) {
        if (cell.event != event || !cell.states.has(state)) continue;
        cell.handler(arguments...);
        return true;
    }
    return false;
}

template <typename Event, typename Handler, size_t N>
constexpr bool no_cell_is_filled_twice(const Cell<Event, Handler> (&table)[N]) {
    for (size_t i = 0; i < N; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (table[i].event == table[j].event && table[i].states.overlaps(table[j].states)) return false;
        }
    }
    return true;
}

// For a message that is in order but needs no action.
inline void ignore(Call&, const Message&) {}

}  // namespace gw::isdn::l3
