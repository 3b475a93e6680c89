#pragma once

#include <cstdint>

#include "common/bytes.h"

namespace gw::platform {

inline constexpr uint32_t kSocRegisterBase = 0x10000000;
inline constexpr uint32_t kSocRegisterSize = 2 << 20;

enum class Access : uint8_t { kReadWrite, kReadOnly };

// A shared window on physical memory, kept until the process ends; empty if it cannot be had.
[[nodiscard]] MutableBytes map_physical_memory(uint32_t base, uint32_t size, Access access = Access::kReadWrite);

}  // namespace gw::platform
