// The simulated platform as the machine around it sees it.
#pragma once

#include <cstdint>

#include "platform/descriptor.h"

namespace gw::sim {

// Where the boot variables ("bootenv") and the flash ("flash") are kept: an open directory. Unless this is called
// before their first use it is /tmp, which in a test's sandbox is private.
void set_hardware_directory(platform::Descriptor directory);

// Registers these with sim/control:
//     flash environment OFFSET   moves the boot loader's environment sector
//     flash fail-reads 0|1, flash fail-writes 0|1
//     bootenv get NAME, bootenv set NAME [VALUE], bootenv fail 0|1
void add_boot_environment_controls();

// The last byte written to /dev/devled.
[[nodiscard]] uint8_t led_pattern();

}  // namespace gw::sim
