// The registries, which own the records. Callers hold the engine's lock; a look-up that fails gives null.
#pragma once

#include "app/dspctl/devices/records.h"

namespace gw::dspctl {

[[nodiscard]] int DMGR_AddDevice(std::unique_ptr<SDevice> device);

// The device's channels are closed first.
void DMGR_RemoveDevice(uint32_t id);

[[nodiscard]] SDevice* DMGR_GetDevice(uint32_t id);
[[nodiscard]] std::span<const std::unique_ptr<SDevice>> DMGR_GetDevices();

[[nodiscard]] VcoreChannel* DMGR_GetChannel(uint32_t device, uint16_t channel);
[[nodiscard]] VcoreChannel* DMGR_GetConnection(uint32_t connection);

[[nodiscard]] VcoreChannel* DMGR_AddChnl(SDevice& device, uint16_t channel, uint32_t connection);
void DMGR_RemoveChnl(VcoreChannel& channel);

// The DSP has destroyed the connection's channel, and may give its number to another.
void DMGR_ReleaseChnl(VcoreChannel& channel);

// Gives a released connection its new channel.
[[nodiscard]] bool DMGR_MoveChnl(VcoreChannel& channel, uint16_t to);

[[nodiscard]] SConference* DMGR_GetConfById(uint32_t conference);
// By the DSP's own number.
[[nodiscard]] SConference* DMGR_GetConfByNo(uint32_t device, uint16_t index);
[[nodiscard]] SConference* DMGR_AddConf(SDevice& device, uint16_t index, uint32_t conference);
void DMGR_RemoveConf(SDevice& device, uint16_t index);

}  // namespace gw::dspctl
