// The modules' files in /proc/driver, by name ("relay_stat").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::platform {

[[nodiscard]] std::optional<std::string> read_driver_file(std::string_view name);

// One write of the whole text. After a refusal errno has the reason.
[[nodiscard]] bool write_driver_file(std::string_view name, std::string_view text);

}  // namespace gw::platform
