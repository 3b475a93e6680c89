// The boot loader and the kernel, which lie in raw flash.
#pragma once

#include "app/web/image/files.h"

namespace gw::web {

// `image` stands at the entry's data. An entry that is packed or too long for its place is refused with the flash
// untouched.
[[nodiscard]] bool install_boot_loader(const Descriptor& image, const EntryHeader& entry);
[[nodiscard]] bool install_kernel(const Descriptor& image, const EntryHeader& entry);

}  // namespace gw::web
