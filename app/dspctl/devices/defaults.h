// What a new connection starts from, and what each type of DSP can do.
#pragma once

#include <span>
#include <variant>

#include "app/dspctl/devices/parameters.h"

namespace gw::dspctl {

struct SDCTLConfig {
    uint32_t response_timeout_seconds;
    uint32_t max_devices;
};
inline constexpr SDCTLConfig stDCTLConfig_g{.response_timeout_seconds = 30, .max_devices = 20};

// Nothing for a connection that is neither voice nor fax.
using ChannelParams = std::variant<std::monostate, SVoIPChnlParams, SFoIPChnlParams>;
[[nodiscard]] ChannelParams DMGR_GetChnlDefaults(ConnectionType type, uint8_t law);

struct IntervalRange {
    uint8_t minimum = 0;
    uint8_t maximum = 0;  // 0: not in use
};

struct SCodecCaps {
    bool supported = false;
    uint8_t dsp_code = 0;
    std::array<IntervalRange, 2> intervals{};

    // A codec without ranges takes any packet interval.
    [[nodiscard]] bool allows(uint8_t milliseconds) const;
};

struct MemoryRegion {
    uint32_t base = 0;
    uint32_t size = 0;
};

struct SDeviceConfig {
    std::array<SCodecCaps, kCodecCount> codecs{};
    std::span<const MemoryRegion> memory;
};

// Null for an unknown type.
[[nodiscard]] const SDeviceConfig* DMGR_GetDCTLDeviceConfig(uint8_t device_type);

}  // namespace gw::dspctl
