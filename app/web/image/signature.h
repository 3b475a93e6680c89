#pragma once

#include <cstdint>

#include "platform/descriptor.h"

namespace gw::web {

// Whether the merge file, of that size in all, was signed by the owner of the board's image_public_key. A board without
// the key takes no image. A refusal is told on the console.
[[nodiscard]] bool is_authentic(const platform::Descriptor& image, uint64_t size);

}  // namespace gw::web
