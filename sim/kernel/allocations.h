// The count of what the modules hold, for the binding's own allocators.
#pragma once

namespace gw::sim::kernel {

// False when a test wants this allocation to fail; it is then not counted.
[[nodiscard]] bool count_allocation();
void count_release();

}  // namespace gw::sim::kernel
