// Who may see the web pages.
#pragma once

#include <atomic>

namespace gw::web {

// Set while the pages need the password whose hash is the configuration key $PWVAL. The console's clearpw clears it.
inline std::atomic<bool> g_bAuthenticationOn{false};

}  // namespace gw::web
