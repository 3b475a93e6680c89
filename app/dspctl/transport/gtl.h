// The interface layer: the board's DSP devices by id, and the transport that reaches each.
#pragma once

#include <cstdint>
#include <string>

#include "app/dspctl/errors.h"
#include "app/dspctl/message.h"
#include "common/packet_headers.h"

namespace gw::dspctl {

enum class InterfaceType : uint8_t { kCsme = 0, kPci = 1, kParallel = 2 };

struct CsmeItfData {
    MacAddress device_mac{};
    MacAddress host_mac{};
    bool acknowledge = false;
    uint16_t channel_count = 0;
    std::string interface_name;
};

struct GtlDeviceInfo {
    InterfaceType interface_type = InterfaceType::kCsme;
    bool needs_boot = false;
    CsmeItfData interface_data;
    uint8_t device_type = 0;
    uint16_t channel_count = 0;
};

// Called on the DSP receive thread for every message.
using GtlReadCallback = void (*)(uint32_t device, const GtlMsg& message);

// All give 0 or a GTL_ERR code; GTL_Init also the transport's own.
[[nodiscard]] int GTL_Init(GtlReadCallback callback);
[[nodiscard]] int GTL_Shutdown();

[[nodiscard]] int GTL_Open(uint32_t device);
[[nodiscard]] int GTL_Close(uint32_t device);
[[nodiscard]] int GTL_Reset(uint32_t device);
[[nodiscard]] int GTL_QueryInterface(uint32_t device, GtlDeviceInfo& info);

// From any thread. The message has left, or failed, on return.
[[nodiscard]] int GTL_Write(uint32_t device, const GtlMsg& message);

}  // namespace gw::dspctl
