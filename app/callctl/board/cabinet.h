// Call control's side of the power-supply cabinet check.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace gw::callctl {

extern std::atomic<bool> g_CabinetCheck;

inline constexpr uint16_t kNoCabinetNumber = 0xFFFF;

// Posts g_CabinetCheck and the number, if there is one, to the cabinet monitor.
void tell_cabinet_monitor(uint16_t number);

// Passes a cabinet's status text to the KORB, cut to what its IE can hold. False while the check is off. Any thread.
bool Send_CabinetCheck_Msg(std::string_view text);

}  // namespace gw::callctl
