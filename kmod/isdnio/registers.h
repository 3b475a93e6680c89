// The register windows of the transceivers, the GPIO block and the Ethernet MAC block.
#pragma once

#include <array>
#include <cstdint>

#include "kmod/kernel/kernel.h"

namespace gw::isdnio {

inline constexpr uint8_t kMaxLines = 4;
inline constexpr uint32_t kWindowSize = 512;

// Set while the module loads, before the device that uses them is registered.
extern uint8_t MAX_LINE_NUM;
extern std::array<gwk_window*, kMaxLines> peb_io_base;
extern gwk_window* gpio_io_base;
extern gwk_window* emac_io_base;

// An address outside the window, or a line that the board lacks, reads 0 and takes no write.
[[nodiscard]] uint8_t PEB_read(uint8_t line, size_t address);
void PEB_write(uint8_t line, size_t address, uint8_t value);

enum class GpioRegister : uint8_t {
    kOutput = 0x00,
    kOutputEnable = 0x04,
    kControl = 0x0C,
    kInput = 0x10,
    kIdentification = 0x1C,
};

[[nodiscard]] uint32_t read_gpio(GpioRegister which);

// The caller holds the interrupt lock: the watchdog and the choice of the clock share the output register.
void change_gpio(GpioRegister which, uint32_t clear, uint32_t set);

[[nodiscard]] uint8_t read_board_id();

}  // namespace gw::isdnio
