// Booting a DSP and reading its memory. The board's own DSP runs before gwmain starts, and needs neither.
#pragma once

#include "app/dspctl/dctl.h"

namespace gw::dspctl {

// Tells the boot loader its MAC address and the host's, which comes before a boot.
[[nodiscard]] int DCTL_AssignBootMAC(uint32_t device, DctlRequest request = {});

// Loads and starts a copy of the image, whose format docs/dsp-control.md gives.
[[nodiscard]] int DCTL_BootDevice(uint32_t device, Bytes image, DctlRequest request = {});

// Reads a memory region from `offset` until the buffer is full or the region ends, and adds the bytes read to `count`.
// A device that is up loses its connections first, and stays in its boot loader afterwards. Always synchronous.
[[nodiscard]] int DCTL_GetCoreDump(uint32_t device, uint8_t region, MutableBytes buffer, uint32_t& count,
                                   uint32_t offset, bool& region_ended);

}  // namespace gw::dspctl
