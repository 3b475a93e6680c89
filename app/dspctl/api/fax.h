#pragma once

#include "app/dspctl/engine/request.h"

namespace gw::dspctl {

// The handler of a switch to T.38, asked for or automatic.
[[nodiscard]] Step VCORE_SwitchToT38(VcoreRequest& request, const std::optional<T38Options>& options);

}  // namespace gw::dspctl
