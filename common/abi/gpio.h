// /dev/devgpio. The count of a read or write is no size: it selects the operation. Every call returns 0.
#pragma once

#include <cstdint>

namespace gw::abi {

inline constexpr unsigned kGpioMajor = 245;

// A read whose buffer begins with these characters gives register 0 of the MAC block, whatever its count.
inline constexpr char GPIO_RD_EMAC[4] = {'E', 'M', 'A', 'C'};
inline constexpr unsigned GPIO_RD_BOARD_ID = 16;  // one byte, a DspModel
inline constexpr unsigned GPIO_RD_INPUTS = 17;    // the input register, four bytes, little-endian
inline constexpr unsigned GPIO_WR_LINE_MODE = 8;  // one byte; bit n set: line n is a T interface

// The ioctl commands.
inline constexpr unsigned GPIO_EN_REG = 80;
inline constexpr unsigned GPIO_WDT_SET = 81;
inline constexpr unsigned GPIO_WDT_CLEAR = 82;
inline constexpr unsigned GPIO_WDT_DISABLE = 83;
inline constexpr unsigned GPIO_WDT_ENABLE = 84;
inline constexpr unsigned GPIO_PP_RESET = 85;
inline constexpr unsigned GPIO_PP_SET = 86;
inline constexpr unsigned GPIO_PEB_IRQ_ENABLE = 96;
inline constexpr unsigned GPIO_NOP = 113;
inline constexpr unsigned GPIO_EMAC_WRITE = 114;  // argument: the value
inline constexpr unsigned GPIO_EMAC_DUMP = 115;   // argument: the register's offset
inline constexpr unsigned GPIO_OUT13_15_CLEAR = 117;
inline constexpr unsigned GPIO_OUT13_15_SET = 118;

enum class DspModel : uint8_t { kM82801 = 11, kM82805 = 12 };

// Fields of the input register.
inline constexpr unsigned kInputBoardIssueShift = 8;
inline constexpr uint32_t kInputBoardIssueMask = 0x7;
inline constexpr uint32_t kInputFourLines = 1U << 18;
inline constexpr uint32_t kInputServiceSwitch = 1U << 23;

}  // namespace gw::abi
