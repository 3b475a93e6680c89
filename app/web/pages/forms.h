#pragma once

#include "app/web/http/callbacks.h"

namespace gw::web {

// Acts on the fields in their order. One that has no meaning of its own sets the configuration key of its name. From a
// peer that is not accepted only .PASSWORD and .REDIRECT act.
[[nodiscard]] PostResult DefaultWebPostCallback(uint32_t peer, HttpPostVars& form);

}  // namespace gw::web
