// The DSP devices that a board can have. Only device 0 is fitted.
#pragma once

#include <optional>
#include <vector>

#include "app/dspctl/transport/gtl.h"

namespace gw::dspctl {

struct CsmeUserData {
    InterfaceType interface_type = InterfaceType::kCsme;
    uint32_t device = 0;
    bool needs_boot = false;
    uint8_t device_type = 0;
    std::optional<uint16_t> channel_count;  // nothing: the device type's default
    MacAddress device_mac{};
    MacAddress host_mac{0x00, 0x00, 0x0A, 0x01, 0xB7, 0xDA};  // stays when the interface cannot be read
    const char* interface_name = "";
    bool acknowledge = true;
};

// The table, with the host interfaces' addresses filled in.
[[nodiscard]] std::vector<CsmeUserData> USR_QueryDeviceEnumerate();

[[nodiscard]] uint16_t GetDefaultMaxChnls(uint8_t device_type);

}  // namespace gw::dspctl
