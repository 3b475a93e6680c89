// A user namespace may not make device nodes. Here a node is a plain file with one line: "c 238 0".
#include "platform/device_nodes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/descriptor.h"

namespace gw::platform {

bool make_device_node(const std::string& path, NodeKind kind, uint8_t major_number, uint8_t minor_number) {
    const Descriptor node{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ACCESSPERMS)};
    const char letter = kind == NodeKind::kBlock ? 'b' : 'c';
    return node && ::dprintf(node.get(), "%c %d %d\n", letter, major_number, minor_number) > 0;
}

}  // namespace gw::platform
