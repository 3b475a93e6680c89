// Every state table of layer 3 is written one way: as the list of its filled cells, a line for each, that names the
// states, the events and the handler, state by state as the Q.931 matrices read. At compile time the list becomes the
// shape that every table of the ISDN stack has: a state gives the row, an event the column, and the byte there the
// handler in a table of its own. Byte 0 is the table's default; byte i + 1 is the handler of line i.
//
// The build fails where a table is not what its lines say:
// - a cell is filled twice (two lines name the same state and event), or a line fills no cell at all;
// - a line names a state that the table has no row for, or an event that it has no column for;
// - a line names a handler that does not exist: it names the function itself, which the compiler knows or not;
// - no line names a handler. A handler lives in its table's file, unseen outside it, and only its cells call it
//   (handlers that act alike share a step, they never call one another), so one without a line is an unused function,
//   which the warnings make an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

// The states that a line names, or every state but those.
class States {
public:
    constexpr States(std::initializer_list<CallState> states) {
        for (const CallState state : states) named_ |= uint32_t{1} << raw(state);
    }

    [[nodiscard]] static constexpr States all_but(States excepted) {
        excepted.complement_ = true;
        return excepted;
    }

    [[nodiscard]] constexpr bool has(CallState state) const { return names(state) != complement_; }

    // Written in the line, as a state it holds or as one it excepts.
    [[nodiscard]] constexpr bool names(CallState state) const { return (named_ >> raw(state) & 1) != 0; }

private:
    uint32_t named_ = 0;
    bool complement_ = false;
};

inline constexpr States kEveryState = States::all_but({});

// A line with these events fills the cells of its states that no other line fills: a default of its own for some rows.
inline constexpr struct EveryOther {
} kEveryOther;

// The events that a line names.
template <typename Event>
class Events {
public:
    constexpr Events(Event event) : Events({event}) {}
    constexpr Events(std::initializer_list<Event> events) {
        for (const Event event : events) bits_[raw(event) / 64] |= uint64_t{1} << raw(event) % 64;
    }
    constexpr Events(EveryOther) : every_other_{true} {}

    [[nodiscard]] constexpr bool names(Event event) const {
        return (bits_[raw(event) / 64] >> raw(event) % 64 & 1) != 0;
    }
    [[nodiscard]] constexpr bool every_other() const { return every_other_; }

private:
    static_assert(sizeof(Event) == 1);
    std::array<uint64_t, 4> bits_{};
    bool every_other_ = false;
};

template <typename Event, typename Handler>
struct Cell {
    States states;
    Events<Event> events;
    Handler* handler;
};

using MessageCell = Cell<MessageType, void(Call&, const Message&)>;
using TimerCell = Cell<TimerId, void(Call&, Run)>;

// Called where a table is wrong. They are not constexpr, so that the build stops there and names the mistake.
inline void a_cell_is_filled_twice() {}
inline void a_line_fills_no_cell() {}
inline void a_line_names_a_state_without_a_row() {}
inline void a_line_names_an_event_without_a_column() {}

// The row of each state; a state that has none reads as the first row.
template <size_t Rows>
[[nodiscard]] constexpr auto state_conversion(const std::array<CallState, Rows>& rows) {
    std::array<uint8_t, 32> table{};
    for (size_t row = 0; row < Rows; ++row) table[raw(rows[row])] = static_cast<uint8_t>(row);
    return table;
}

// The column of an event, or none when the table has no column for it.
template <typename Event, size_t Columns>
[[nodiscard]] constexpr std::optional<size_t> column_of(const std::array<Event, Columns>& columns, Event event) {
    for (size_t column = 0; column < Columns; ++column) {
        if (columns[column] == event) return column;
    }
    return std::nullopt;
}

// The handlers of a table: its default, then the handler of each line.
template <typename Event, typename Handler, size_t N>
[[nodiscard]] consteval auto func_table(const Cell<Event, Handler> (&cells)[N], Handler* fallback) {
    static_assert(N < 255);
    std::array<Handler*, N + 1> handlers{fallback};
    for (size_t i = 0; i < N; ++i) handlers[i + 1] = cells[i].handler;
    return handlers;
}

template <size_t Rows>
[[nodiscard]] constexpr bool has_row(const std::array<CallState, Rows>& rows, CallState state) {
    for (const CallState row : rows) {
        if (row == state) return true;
    }
    return false;
}

template <typename Event, typename Handler, size_t N, size_t Rows, size_t Columns>
consteval void check_names(const Cell<Event, Handler> (&cells)[N], const std::array<CallState, Rows>& rows,
                           const std::array<Event, Columns>& columns) {
    for (const auto& cell : cells) {
        for (uint8_t value = 0; value < 32; ++value) {
            const CallState state{value};
            if (cell.states.names(state) && !has_row(rows, state)) a_line_names_a_state_without_a_row();
        }
        for (unsigned value = 0; value < 256; ++value) {
            const Event event{static_cast<uint8_t>(value)};
            if (cell.events.names(event) && !column_of(columns, event)) a_line_names_an_event_without_a_column();
        }
    }
}

// The rows and columns of a table, each cell the byte of its handler in func_table.
template <typename Event, typename Handler, size_t N, size_t Rows, size_t Columns>
[[nodiscard]] consteval auto jump_table(const Cell<Event, Handler> (&cells)[N], const std::array<CallState, Rows>& rows,
                                        const std::array<Event, Columns>& columns) {
    check_names(cells, rows, columns);

    std::array<std::array<uint8_t, Columns>, Rows> table{};
    std::array<bool, N> fills{};
    for (size_t row = 0; row < Rows; ++row) {
        for (size_t column = 0; column < Columns; ++column) {
            uint8_t own = 0;    // the line that names the event
            uint8_t other = 0;  // the line for every other event of the state
            for (size_t i = 0; i < N; ++i) {
                const auto& cell = cells[i];
                if (!cell.states.has(rows[row])) continue;
                if (!cell.events.every_other() && !cell.events.names(columns[column])) continue;
                uint8_t& byte = cell.events.every_other() ? other : own;
                if (byte != 0) a_cell_is_filled_twice();
                byte = static_cast<uint8_t>(i + 1);
            }
            table[row][column] = own != 0 ? own : other;
            if (table[row][column] != 0) fills[table[row][column] - 1] = true;
        }
    }
    for (const bool filled : fills) {
        if (!filled) a_line_fills_no_cell();
    }
    return table;
}

// The handler of the cell at a state's row and an event's column, or the table's default where it has no column for
// the event. Every layer-3 table is served through this.
template <typename Handler, size_t Handlers, size_t Rows, size_t Columns>
[[nodiscard]] constexpr Handler* handler_of(const std::array<Handler*, Handlers>& handlers,
                                            const std::array<std::array<uint8_t, Columns>, Rows>& jumps, size_t row,
                                            std::optional<size_t> column) {
    return handlers[column ? jumps[row][*column] : 0];
}

// The rows of the call's tables. A call is never in another state; should it be, it reads as null.
// clang-format off
inline constexpr std::array<CallState, 17> kNetworkRows{
    CallState::N0, CallState::N1, CallState::N2, CallState::N3, CallState::N4, CallState::N6, CallState::N7,
    CallState::N8, CallState::N9, CallState::N10, CallState::N11, CallState::N12, CallState::N15, CallState::N17,
    CallState::N19, CallState::N22, CallState::N25,
};
inline constexpr std::array<CallState, 16> kUserRows{
    CallState::U0, CallState::U1, CallState::U2, CallState::U3, CallState::U4, CallState::U6, CallState::U7,
    CallState::U8, CallState::U9, CallState::U10, CallState::U11, CallState::U12, CallState::U15, CallState::U17,
    CallState::U19, CallState::U25,
};
// clang-format on

inline constexpr auto L3_NSStateConvTbl = state_conversion(kNetworkRows);
inline constexpr auto L3_USStateConvTbl = state_conversion(kUserRows);

[[nodiscard]] constexpr uint8_t network_row(CallState state) {
    return raw(state) < L3_NSStateConvTbl.size() ? L3_NSStateConvTbl[raw(state)] : 0;
}
[[nodiscard]] constexpr uint8_t user_row(CallState state) {
    return raw(state) < L3_USStateConvTbl.size() ? L3_USStateConvTbl[raw(state)] : 0;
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

}  // namespace gw::isdn::l3
