#pragma once

#include <filesystem>
#include <vector>

namespace gw::sim {

// Makes `root` the process's root directory, with mounts and SysV queues of its own. The host lends its programs,
// read-only, and `console` becomes /dev/ttyS0. `devices` are further nodes of /dev to show.
// Threads that are running already stay where they are.
void enter_root(const std::filesystem::path& root, const std::filesystem::path& console,
                std::vector<std::string> devices = {});

}  // namespace gw::sim
