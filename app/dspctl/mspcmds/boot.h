// The boot loader's commands, in raw layout. Each answer has a status in P0, and from P1 on what was asked for.
#pragma once

#include <vector>

#include "common/packet_headers.h"

namespace gw::dspctl {

using BootCommand = std::vector<uint8_t>;

// Goes to every DSP that listens.
[[nodiscard]] BootCommand VCORE_MassAssign(const MacAddress& device, const MacAddress& host);

// These have no parameters: the loader applies the values of its own board.
[[nodiscard]] BootCommand VCORE_BRMSetClock();
[[nodiscard]] BootCommand VCORE_BRMArmSetClkMode();
[[nodiscard]] BootCommand VCORE_BRMSetCSParam();
[[nodiscard]] BootCommand VCORE_BRMSetSdramParam();
[[nodiscard]] BootCommand VCORE_BRMSetSdramParam2();

[[nodiscard]] BootCommand VCORE_CsmDownload(uint32_t address, Bytes data);
[[nodiscard]] BootCommand VCORE_SendBRMZeroFill(uint32_t address, uint32_t size);
[[nodiscard]] BootCommand VCORE_BRMFifoRead(uint32_t address, uint32_t size);

[[nodiscard]] BootCommand VCORE_WordWrite(uint32_t address, uint16_t value);
[[nodiscard]] BootCommand VCORE_WordRead(uint32_t address);

// A 32-bit register, in one command or in two.
[[nodiscard]] BootCommand VCORE_DwordWrite(uint32_t address, uint32_t value);
[[nodiscard]] BootCommand VCORE_BRMDwordWriteAddr(uint32_t address);
[[nodiscard]] BootCommand VCORE_BRMDwordWriteData(uint32_t value);

// Answered with the sum of the range's bytes, high word first.
[[nodiscard]] BootCommand VCORE_RunCheckSum(uint32_t address, uint32_t size);
[[nodiscard]] BootCommand VCORE_RunMsp(uint32_t entry);

}  // namespace gw::dspctl
