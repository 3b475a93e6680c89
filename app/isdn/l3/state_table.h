// The state machines of layer 3 are sparse, so each is written as the list of its filled cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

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

// The shape that every table of the ISDN stack has: a state gives the row, an event the column, and the byte there the
// handler in a table of its own. Built from the list of filled cells: byte 0 is the default, byte i + 1 the handler of
// the list's cell i.
template <typename Event, typename Handler, size_t N>
[[nodiscard]] constexpr auto handlers_of(const Cell<Event, Handler> (&list)[N], Handler* fallback) {
    static_assert(N < 255);
    std::array<Handler*, N + 1> handlers{fallback};
    for (size_t i = 0; i < N; ++i) handlers[i + 1] = list[i].handler;
    return handlers;
}

template <typename Event, typename Handler, size_t N, size_t Rows, size_t Columns>
[[nodiscard]] constexpr auto jump_table(const Cell<Event, Handler> (&list)[N], const std::array<CallState, Rows>& rows,
                                        const std::array<Event, Columns>& columns) {
    std::array<std::array<uint8_t, Columns>, Rows> table{};
    for (size_t row = 0; row < Rows; ++row) {
        for (size_t column = 0; column < Columns; ++column) {
            for (size_t i = 0; i < N; ++i) {
                if (list[i].event == columns[column] && list[i].states.has(rows[row])) {
                    table[row][column] = static_cast<uint8_t>(i + 1);
                }
            }
        }
    }
    return table;
}

// From a state to its row: the row of a state that has none is 0.
template <size_t Rows>
[[nodiscard]] constexpr auto state_conversion(const std::array<CallState, Rows>& rows) {
    std::array<uint8_t, 32> table{};
    for (size_t row = 0; row < Rows; ++row) table[raw(rows[row])] = static_cast<uint8_t>(row);
    return table;
}

// The column of an event, or none when the conversion table does not have it.
template <typename Event, size_t Columns>
[[nodiscard]] constexpr std::optional<size_t> column_of(const std::array<Event, Columns>& columns, Event event) {
    for (size_t column = 0; column < Columns; ++column) {
        if (columns[column] == event) return column;
    }
    return std::nullopt;
}

// The KORB's message types, in the order of the columns of both sides' tables.
inline constexpr std::array<MessageType, 26> MP_MessageTypeConvTbl = [] {
    using enum MessageType;
    return std::array{
        ALERTING,         CALL_PROCEEDING,  PROGRESS,      SETUP,       CONNECT,        SETUP_ACK,          CONNECT_ACK,
        USER_INFORMATION, SUSPEND_REJECT,   RESUME_REJECT, SUSPEND_ACK, RESUME_ACK,     DISCONNECT,         RESTART,
        RELEASE,          RELEASE_COMPLETE, FACILITY,      NOTIFY,      STATUS_ENQUIRY, CONGESTION_CONTROL, INFORMATION,
        STATUS,           RESUME,           SUSPEND,       RESTART_ACK, SEGMENT,
    };
}();

[[nodiscard]] constexpr std::optional<size_t> CC_ArrangeMessageTo0Base(MessageType type) {
    return column_of(MP_MessageTypeConvTbl, type);
}

// For a message that is in order but needs no action.
inline void ignore(Call&, const Message&) {}

}  // namespace gw::isdn::l3
