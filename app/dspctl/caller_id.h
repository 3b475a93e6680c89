// Caller id as a modem burst on a connection's time slot. Call control does not use it.
#pragma once

#include <string_view>

#include "app/dspctl/dctl.h"

namespace gw::dspctl {

enum class CallerIdMode : uint8_t { kOffHook = 0, kOnHook = 1 };

// Ends when the DSP has sent the whole text, which has 1 to 244 characters.
[[nodiscard]] int DCTL_StartCallerId(uint32_t connection, std::string_view text, CallerIdMode mode, uint32_t country,
                                     DctlRequest request = {});
[[nodiscard]] int DCTL_StopCallerId(uint32_t connection, DctlRequest request = {});

// What is detected comes as DCTL_CALLER_ID_DETECT_EVENT.
[[nodiscard]] int DCTL_EnableCIDDetection(uint32_t connection, uint32_t country, bool enable, DctlRequest request = {});

}  // namespace gw::dspctl
