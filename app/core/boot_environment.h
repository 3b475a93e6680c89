// The boot loader's variables and the boot flash.
#pragma once

#include <string>
#include <string_view>

#include "platform/boot_environment.h"

namespace gw::core {

// Opened at the first use; a failed open is tried again at the next.
[[nodiscard]] int env_getEnvFd();

// 0; -1 no name; -2 no device; -3 not found or refused.
[[nodiscard]] int getbootenv(std::string_view name, std::string& value);
[[nodiscard]] int getbootenv(unsigned index, platform::BootVariable& variable);
[[nodiscard]] int setbootenv(std::string_view name, std::string_view value);

// The size, the offset or the count read; -1 no device; -2 refused.
[[nodiscard]] int32_t getflashsectorsize(uint32_t offset);
[[nodiscard]] int32_t getflashsectorenv();
[[nodiscard]] int32_t getflashsectordata(uint32_t offset, MutableBytes buffer);

// The count written; -1 no device; else the driver's negative result.
[[nodiscard]] int32_t setflashsectordata(uint32_t offset, Bytes data);

// 0; -2 no device; -3 refused.
[[nodiscard]] int getemacreg(platform::EmacRegisters& registers);

// The boot loader's version, or "Unknown".
[[nodiscard]] std::string get_armboot_version();

}  // namespace gw::core
