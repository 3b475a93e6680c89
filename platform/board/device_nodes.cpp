#include "platform/device_nodes.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace gw::platform {

bool make_device_node(const std::string& path, NodeKind kind, uint8_t major_number, uint8_t minor_number) {
    const mode_t type = kind == NodeKind::kBlock ? S_IFBLK : S_IFCHR;
    return ::mknod(path.c_str(), type | ACCESSPERMS, makedev(major_number, minor_number)) == 0 &&
           ::chmod(path.c_str(), ACCESSPERMS) == 0;
}

}  // namespace gw::platform
