// Device nodes, which a firmware image makes for the modules that it brings. Only the board's own root may make real
// ones.
#pragma once

#include <cstdint>
#include <string>

namespace gw::platform {

enum class NodeKind : uint8_t { kBlock, kCharacter };

// Makes a node of mode 0777; false when that fails or the path exists.
[[nodiscard]] bool make_device_node(const std::string& path, NodeKind kind, uint8_t major_number, uint8_t minor_number);

}  // namespace gw::platform
