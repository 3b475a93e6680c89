// mr and mw: the SoC's registers and the memory that the DSP leaves free. Nothing guards them against the threads that
// drive the same hardware.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

// Once, before the shell can run. A window that cannot be mapped holds no address.
void map_memory_windows();

// Physical base, mapped address and size of each window. One that is not mapped is 0 in size.
uint32_t buls_getregmemory_pa();
uint8_t* buls_getregmemory_va();
uint32_t buls_getregmemory_size();
uint32_t buls_getmspmemory_pa();
uint8_t* buls_getmspmemory_va();
uint32_t buls_getmspmemory_size();
uint32_t buls_getmspsmi_pa();
uint8_t* buls_getmspsmi_va();
uint32_t buls_getmspsmi_size();
bool buls_valid_mspmemory();
bool buls_valid_mspsmi();

void mnt_MemoryDump_(const ParArgs& args);
void mnt_MemorySet(const ParArgs& args);

}  // namespace gw::maint
