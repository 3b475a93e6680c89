// Call control's side of the power-supply cabinet check.
#pragma once

#include <atomic>
#include <string_view>

namespace gw::callctl {

extern std::atomic<bool> g_CabinetCheck;

// Passes a cabinet's status text to the KORB, cut to what its IE can hold. False while the check is off. Any thread.
bool Send_CabinetCheck_Msg(std::string_view text);

}  // namespace gw::callctl
