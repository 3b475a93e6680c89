#pragma once

#include <filesystem>

namespace gw::sim {

// Makes `root` the process's root directory, with mounts and SysV queues of its own. The host lends its programs,
// read-only, and `console` becomes /dev/ttyS0. Before any thread starts.
void enter_root(const std::filesystem::path& root, const std::filesystem::path& console);

}  // namespace gw::sim
