// The rows of the user side's state tables.
#pragma once

#include "app/isdn/l3/state_table.h"

namespace gw::isdn::l3 {

// clang-format off
inline constexpr std::array<CallState, 16> kUserRows{
    CallState::U0, CallState::U1, CallState::U2, CallState::U3, CallState::U4, CallState::U6, CallState::U7,
    CallState::U8, CallState::U9, CallState::U10, CallState::U11, CallState::U12, CallState::U15, CallState::U17,
    CallState::U19, CallState::U25,
};
// clang-format on

inline constexpr auto L3_USStateConvTbl = state_conversion(kUserRows);

[[nodiscard]] constexpr uint8_t user_row(CallState state) {
    return raw(state) < L3_USStateConvTbl.size() ? L3_USStateConvTbl[raw(state)] : 0;
}

}  // namespace gw::isdn::l3
