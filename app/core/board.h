// What kind of board this is, its open devices, and the few flags that every thread looks at.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "common/bytes.h"

namespace gw::core {

// The largest board: tables are this size, loops run to the sizes below.
inline constexpr uint8_t kMaxLines = 4;
inline constexpr uint8_t kMaxChannels = 8;

inline constexpr char g_ascVersion[] = "6.0Da";
inline constexpr char g_ascLastUpdateDate[] = "11 NOV 2013";
inline constexpr char g_ascLastUpdateTime[] = "00:00:00";
inline constexpr char FTP_ROM_FILENAME[] = "K1T";

// The TDM time slot of each voice channel: two B channels a line, lines four slots apart.
inline constexpr std::array<uint8_t, kMaxChannels> TimeSlot_isdm{0, 1, 4, 5, 8, 9, 12, 13};

inline constexpr uint8_t kBoardTypeIsdnBri = 4;

// From here to the flags, everything is written by start-up before it starts another thread.
extern uint8_t LINE_PER_BOARD;
extern uint8_t MAX_LINE_NUM;
extern uint8_t MAX_PORT_NUM;  // BRI lines, as layers 1 and 2 call them
extern uint8_t MAX_BCH_NUM;
extern uint8_t BASIC_BCH_NUM;
extern uint8_t NO_OF_BCH_PER_BOARD;
extern uint8_t MAX_DEV_NO;  // voice channels
extern uint8_t MAX_NUM_OF_TE_PER_LINE;
extern uint8_t ISDN_Board_ID_Type;
extern uint8_t g_oBoardIssue;

extern char g_UTIL_NAME[10];
extern char g_TRACE_VERSION[20];
extern char g_REVISION_DATE[20];
extern char g_ascSPUCode[32];
extern char g_ascMSPCode[32];
extern char g_ascT38Code[32];

// Descriptors for platform/devices.h and platform/boot_environment.h; negative when the open failed.
extern int devled;
extern int devgpio;
extern int isdnio1;
extern int isdnio2;
extern int isdnio3;
extern int isdnio4;
extern int devBootEnv;

// The SoC's registers; empty when they could not be mapped.
extern MutableBytes g_basePhysRegs;

// Passes of the main loop; wraps. The time base of call control.
extern std::atomic<uint32_t> TimeCountInterval;

// Set while the main thread is not in its loop.
extern std::atomic<bool> g_oMainExit;

// Set while a firmware download runs: the KORB is not served and the ISDN threads idle.
extern std::atomic<bool> g_bDownloading;

// The LAN link as the DSP reports it; non-zero is up.
extern std::atomic<uint32_t> g_LinkStatus;

// Sets the sizes and the names for a board of 2 or 4 lines.
void set_board_size(uint8_t lines);
void Board_SetGlobalVar();

// Reads the DSP model and the line count, opens the transceivers and sets the board's size.
void identify_board();
void read_board_issue();
void pulse_peripheral_reset();

void OpenLedDevDriver();
void OpenGpioDevDriver();
void OpenPebDevDriver(bool four_lines);
void OpenDeviceDriver();

// Opens the boot environment and maps the register window.
void ISDM_InitDev();

// The descriptor of a line's transceiver; negative for a line that the board lacks.
[[nodiscard]] int transceiver_device(uint8_t line);

// A SoC register by its physical address. An unaligned address or one outside the window reads 0 and takes no write.
bool buls_init();
[[nodiscard]] uint32_t buls_read32_ipb(uint32_t address);
void buls_write32_ipb(uint32_t address, uint32_t value);

}  // namespace gw::core
