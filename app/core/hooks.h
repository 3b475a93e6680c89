// What the core calls in the folders above it.
#pragma once

#include <cstdint>

namespace gw::core {

// Defined by call control: the PHYs hang on the DSP's MDIO bus. Each waits for the DSP's answer for at most `wait_ms`,
// and never longer than any direct DSP command. A read gives 0xFFFF and a write -1 when the DSP does not answer.
[[nodiscard]] uint16_t dctl_readRegMDII(uint32_t phy, uint32_t reg, uint32_t wait_ms);
[[nodiscard]] int dctl_writeRegMDII(uint32_t phy, uint32_t reg, uint16_t value, uint32_t wait_ms);

// Defined by the maintenance console; the initialisation task calls them.
void uart_IPCFG_Initialize();
void LMON_Initialize();
void MNT_Initialize();
void BULS_Initialize();
[[nodiscard]] bool mnt_IsLogState();

}  // namespace gw::core
