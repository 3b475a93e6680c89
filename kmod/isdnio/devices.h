// The module's character devices. common/abi/gpio.h and common/abi/transceiver.h say what their calls mean.
#pragma once

#include <array>

#include "kmod/isdnio/registers.h"

namespace gw::isdnio {

inline constexpr char kGpioName[] = "devgpio";
inline constexpr std::array<const char*, kMaxLines> kTransceiverNames{"isdnio1", "isdnio2", "isdnio3", "isdnio4"};

extern const gwk_device_operations kGpioOperations;
extern const gwk_device_operations kTransceiverOperations;

}  // namespace gw::isdnio
