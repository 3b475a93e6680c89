#include "app/core/board.h"

#include <cstdio>

#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "common/abi/gpio.h"
#include "platform/boot_environment.h"
#include "platform/devices.h"
#include "platform/physical_memory.h"

namespace gw::core {

uint8_t LINE_PER_BOARD = kMaxLines;
uint8_t MAX_LINE_NUM = kMaxLines;
uint8_t MAX_PORT_NUM = kMaxLines;
uint8_t MAX_BCH_NUM = kMaxChannels;
uint8_t BASIC_BCH_NUM = kMaxChannels;
uint8_t NO_OF_BCH_PER_BOARD = kMaxChannels;
uint8_t MAX_DEV_NO = kMaxChannels;
uint8_t MAX_NUM_OF_TE_PER_LINE = 8;
uint8_t ISDN_Board_ID_Type = 0;
uint8_t g_oBoardIssue = 0;

char g_UTIL_NAME[10];
char g_TRACE_VERSION[20];
char g_REVISION_DATE[20];
char g_ascSPUCode[32];
char g_ascMSPCode[32];
char g_ascT38Code[32];

int devled = -1;
int devgpio = -1;
int isdnio1 = -1;
int isdnio2 = -1;
int isdnio3 = -1;
int isdnio4 = -1;
int devBootEnv = -1;
MutableBytes g_basePhysRegs;

std::atomic<uint32_t> TimeCountInterval;
std::atomic<bool> g_oMainExit;
std::atomic<bool> g_bDownloading;
std::atomic<uint32_t> g_LinkStatus{1};

namespace {

constexpr std::array<int*, kMaxLines> kTransceivers{&isdnio1, &isdnio2, &isdnio3, &isdnio4};
constexpr uint32_t kSettleMs = 10;

// The buffer starts cleared: the driver looks at it, and without a driver it must read as zeros.
std::array<uint8_t, 4> read_gpio(unsigned selector) {
    std::array<uint8_t, 4> buffer{};
    platform::read_device(devgpio, selector, buffer);
    return buffer;
}

uint8_t count_lines_of_m82805() {
    const auto inputs = read_gpio(abi::GPIO_RD_INPUTS);
    std::printf("DSP_M82805 port = %x %x %x %x\r\n", inputs[0], inputs[1], inputs[2], inputs[3]);
    const bool four_lines = (load_le32(inputs.data()) & abi::kInputFourLines) != 0;
    std::puts(four_lines ? "DSP_M82805 4 port\r" : "DSP_M82805 2 port\r");
    return four_lines ? 4 : 2;
}

uint8_t count_lines() {
    const uint8_t code = read_gpio(abi::GPIO_RD_BOARD_ID)[0];
    switch (static_cast<abi::DspModel>(code)) {
        case abi::DspModel::kM82801: std::puts("DSP_M82801 \r"); return 2;
        case abi::DspModel::kM82805: return count_lines_of_m82805();
    }
    std::printf("DSP_UNKNOWN %X \r\n", code);
    return 4;
}

volatile uint32_t* soc_register(uint32_t address) {
    const uint32_t offset = address - platform::kSocRegisterBase;
    if (!buls_init() || offset % sizeof(uint32_t) != 0 || offset >= g_basePhysRegs.size()) return nullptr;
    return reinterpret_cast<volatile uint32_t*>(&g_basePhysRegs[offset]);
}

}  // namespace

void set_board_size(uint8_t lines) {
    const auto channels = static_cast<uint8_t>(2 * lines);
    LINE_PER_BOARD = MAX_LINE_NUM = MAX_PORT_NUM = lines;
    MAX_BCH_NUM = BASIC_BCH_NUM = NO_OF_BCH_PER_BOARD = MAX_DEV_NO = MAX_NUM_OF_TE_PER_LINE = channels;
    ISDN_Board_ID_Type = kBoardTypeIsdnBri;

    copy_text(g_UTIL_NAME, lines == 2 ? "ISDM2" : "ISDM4");
    copy_text(g_TRACE_VERSION, format("%s-%s", g_UTIL_NAME, g_ascVersion));
}

void Board_SetGlobalVar() {
    g_UTIL_NAME[0] = g_TRACE_VERSION[0] = g_ascSPUCode[0] = g_ascMSPCode[0] = g_ascT38Code[0] = '\0';
    copy_text(g_REVISION_DATE, g_ascLastUpdateDate);
}

void identify_board() {
    const uint8_t lines = count_lines();
    OpenPebDevDriver(lines == 4);
    set_board_size(lines);
}

void read_board_issue() {
    const uint32_t inputs = load_le32(read_gpio(abi::GPIO_RD_INPUTS).data());
    g_oBoardIssue = inputs >> abi::kInputBoardIssueShift & abi::kInputBoardIssueMask;
    std::printf("ISDM 2/4 Board Issue = %x \r\n", g_oBoardIssue);
}

void pulse_peripheral_reset() {
    platform::command_device(devgpio, abi::GPIO_PP_RESET);
    msleep(kSettleMs);
    platform::command_device(devgpio, abi::GPIO_PP_SET);
}

void OpenLedDevDriver() {
    devled = platform::open_device("/dev/devled");
    if (devled < 0) mt_printf("################deviceLED file open fail !!! \r\n");
}

void OpenGpioDevDriver() {
    devgpio = platform::open_device("/dev/devgpio");
    if (devgpio < 0) {
        mt_printf("deviceGPIO file open fail !!! \r\n");
        return;
    }
    platform::command_device(devgpio, abi::GPIO_EN_REG);
}

void OpenPebDevDriver(bool four_lines) {
    for (int number = 1; number <= (four_lines ? 4 : 2); ++number) {
        if (number > 1) msleep(kSettleMs);
        const int device = platform::open_device(format("/dev/isdnio%d", number).c_str());
        if (device < 0) mt_printf("devicePEB%d file open fail !!! \r\n", number);
        *kTransceivers[number - 1] = device;
    }
}

void OpenDeviceDriver() {
    OpenPebDevDriver(true);
    OpenLedDevDriver();
    OpenGpioDevDriver();
}

void ISDM_InitDev() {
    std::printf("env device file open\r\n");
    devBootEnv = platform::open_boot_environment();
    if (devBootEnv < 0) {
        std::printf("open fail! err=%d\n\r", devBootEnv);
        return;
    }
    std::printf("BOOT ENV open SUCCESS!\r\n");
    buls_init();
}

int transceiver_device(uint8_t line) { return line < kTransceivers.size() ? *kTransceivers[line] : -1; }

bool buls_init() {
    if (g_basePhysRegs.empty()) {
        g_basePhysRegs = platform::map_physical_memory(platform::kSocRegisterBase, platform::kSocRegisterSize);
    }
    return !g_basePhysRegs.empty();
}

uint32_t buls_read32_ipb(uint32_t address) {
    const volatile uint32_t* word = soc_register(address);
    return word == nullptr ? 0 : *word;
}

void buls_write32_ipb(uint32_t address, uint32_t value) {
    if (volatile uint32_t* word = soc_register(address)) *word = value;
}

}  // namespace gw::core
