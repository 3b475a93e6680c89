// Where the pages and the downloads lie, and which names from outside may be joined to a directory.
#pragma once

#include <string>
#include <string_view>

namespace gw::web {

inline constexpr char kHomeDirectory[] = "/home";
inline constexpr char kPageDirectory[] = "/home/http";

[[nodiscard]] inline std::string join_path(std::string_view directory, std::string_view name) {
    return std::string{directory}.append("/").append(name);
}

// Not empty, not absolute, and without a NUL or a ".." component.
[[nodiscard]] bool stays_in_directory(std::string_view name);

}  // namespace gw::web
