// The process's nice value. It ranks gwmain among the board's own programs, so a simulated board keeps it from the
// host.
#pragma once

namespace gw::platform {

[[nodiscard]] int priority();

// The kernel cuts the value to its range.
void set_priority(int nice_value);

}  // namespace gw::platform
