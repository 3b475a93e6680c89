// The board's secrets: name=value lines in /etc/gateway.conf. They never go to a log or to the configuration store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::core {

// Reads the file. Start-up calls it once.
void load_settings();

// None, after a message that names the setting, when it is missing or empty: the caller must then fail closed.
[[nodiscard]] std::optional<std::string> setting(std::string_view name);

}  // namespace gw::core
