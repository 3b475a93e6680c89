// The KORB's order to upgrade, which call control has left in the configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gw::web {

// UPGR_SERV, if UPGR_MODE has this value and there is one.
[[nodiscard]] std::optional<std::string> ordered_server(std::string_view mode);

// The KORB, or for a board that knows none the setting upgrade_server_fallback; empty without that.
[[nodiscard]] std::string default_server();

// After an image has been installed.
void clear_upgrade_order();

}  // namespace gw::web
