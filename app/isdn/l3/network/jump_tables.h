// The network side's state tables have the shape of the SDL matrices: a conversion table gives the row of a state and
// the column of an event, a byte table the slot of the cell's handler, and a table of handlers does the work. Each
// handler's name ends in its slot. Slot 0 holds a table's default, which every slot without a handler also gets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "app/isdn/l3/message.h"
#include "app/isdn/l3/state_table.h"

namespace gw::isdn::l3 {

inline constexpr size_t kNetworkStateRows = kNetworkRows.size();

template <typename Handler, size_t N>
using FuncTable = std::array<Handler*, N>;

// A table of handlers with `reserved` in every slot that is not served.
template <typename Handler, size_t N>
class FuncTableBuilder {
public:
    constexpr explicit FuncTableBuilder(Handler* reserved) { table_.fill(reserved); }

    constexpr FuncTableBuilder& serve(std::initializer_list<size_t> slots, Handler* handler) {
        for (const size_t slot : slots) table_[slot] = handler;
        return *this;
    }
    [[nodiscard]] constexpr FuncTable<Handler, N> table() const { return table_; }

private:
    FuncTable<Handler, N> table_{};
};

// True when every cell of the jump table names a slot of the handler table that has a handler of its own.
template <typename Handler, size_t N, size_t Columns, size_t Rows>
[[nodiscard]] constexpr bool every_cell_is_served(const uint8_t (&jump)[Columns][Rows],
                                                  const FuncTable<Handler, N>& handlers) {
    for (const auto& column : jump) {
        for (const uint8_t slot : column) {
            if (slot >= N || (slot != 0 && handlers[slot] == handlers[0])) return false;
        }
    }
    return true;
}

}  // namespace gw::isdn::l3
