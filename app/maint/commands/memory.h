// mr and mw: the SoC's registers and the memory that the DSP leaves free. Nothing guards them against the threads that
// drive the same hardware.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

// Once, before the shell can run. A window that cannot be mapped holds no address.
void map_memory_windows();

void mnt_MemoryDump_(const ParArgs& args);
void mnt_MemorySet(const ParArgs& args);

}  // namespace gw::maint
