#include "app/web/paths.h"

namespace gw::web {

bool stays_in_directory(std::string_view name) {
    if (name.empty() || name.starts_with('/') || name.find('\0') != std::string_view::npos) return false;
    return join_path("", name).append("/").find("/../") == std::string::npos;
}

}  // namespace gw::web
