#include <algorithm>

#include "common/abi/gpio.h"
#include "common/bytes.h"
#include "kmod/isdnio/devices.h"
#include "kmod/isdnio/interrupt.h"
#include "kmod/isdnio/layer1.h"
#include "kmod/kernel/scoped.h"

namespace gw::isdnio {
namespace {

using enum GpioRegister;

constexpr uint32_t kWatchdogKick = 1U << 6;
constexpr uint32_t kPeripheralsRun = 1U << 7;  // low: held in reset
constexpr uint32_t kWatchdogOff = 1U << 11;
constexpr uint32_t kOutputs13To15 = 7U << 13;

constexpr uint32_t kOutputPins = 0xF8C0;
constexpr uint32_t kOutputsHighAtStart = 0x90C0;
constexpr uint32_t kControlEnable = 1;

using Word = std::array<uint8_t, 4>;

void report_word(uintptr_t buffer, uint32_t value) {
    Word word;
    store_le32(word.data(), value);
    kernel::write_user(buffer, word);
}

bool asks_for_mac_register(uintptr_t buffer) {
    const auto start = kernel::read_user<Word>(buffer);
    return std::equal(start.begin(), start.end(), abi::GPIO_RD_EMAC);
}

void dump_mac_register(uintptr_t offset) {
    if (offset >= kWindowSize || offset % sizeof(uint32_t) != 0) return;
    const auto at = static_cast<uint32_t>(offset);
    gwk_printk("\nBase+0x%04x = 0x%08x\n", at, gwk_read32(emac_io_base, at));
}

void drive_pins(unsigned command) {
    const kernel::InterruptLock lock;
    switch (command) {
        case abi::GPIO_EN_REG:
            change_gpio(kOutputEnable, 0, kOutputPins);
            change_gpio(kOutput, 0, kOutputsHighAtStart);
            change_gpio(kControl, 0, kControlEnable);
            gwk_printk("GPIO_EN_REG \n");
            break;
        case abi::GPIO_PP_RESET:
            change_gpio(kOutputEnable, 0, kPeripheralsRun);
            change_gpio(kOutput, kPeripheralsRun, 0);
            gwk_printk("GPIO_PP_RESET \n");
            break;
        case abi::GPIO_PP_SET:
            change_gpio(kOutputEnable, 0, kPeripheralsRun);
            change_gpio(kOutput, 0, kPeripheralsRun);
            gwk_printk("GPIO_PP_SET \n");
            break;
        case abi::GPIO_WDT_SET: change_gpio(kOutput, 0, kWatchdogKick); break;
        case abi::GPIO_WDT_CLEAR: change_gpio(kOutput, kWatchdogKick, 0); break;
        case abi::GPIO_WDT_DISABLE: change_gpio(kOutput, 0, kWatchdogOff); break;
        case abi::GPIO_WDT_ENABLE: change_gpio(kOutput, kWatchdogOff, 0); break;
        case abi::GPIO_OUT13_15_CLEAR: change_gpio(kOutput, kOutputs13To15, 0); break;
        case abi::GPIO_OUT13_15_SET: change_gpio(kOutput, 0, kOutputs13To15); break;
        case abi::GPIO_NOP:
        default: break;
    }
}

int gpio_open(unsigned /*major*/) {
    gwk_printk("%s Open\n", kGpioName);
    return 0;
}

int gpio_release(unsigned /*major*/) {
    gwk_printk("%s Close\n", kGpioName);
    return 0;
}

long gpio_read(unsigned /*major*/, uintptr_t buffer, size_t selector) {
    if (asks_for_mac_register(buffer)) {
        report_word(buffer, gwk_read32(emac_io_base, 0));
    } else if (selector == abi::GPIO_RD_BOARD_ID) {
        kernel::write_user(buffer, read_board_id());
    } else {
        report_word(buffer, read_gpio(kInput));
    }
    return 0;
}

long gpio_write(unsigned /*major*/, uintptr_t buffer, size_t selector) {
    if (selector != abi::GPIO_WR_LINE_MODE) return 0;
    const auto mode = kernel::read_user<uint8_t>(buffer);
    gwk_printk("gpio_write :::: interface data %x \n", mode);

    const kernel::InterruptLock lock;
    set_line_mode(mode);
    return 0;
}

long gpio_ioctl(unsigned /*major*/, unsigned command, uintptr_t argument) {
    switch (command) {
        case abi::GPIO_PEB_IRQ_ENABLE: interrupt_enable(); break;
        case abi::GPIO_EMAC_WRITE: gwk_write32(emac_io_base, 0, static_cast<uint32_t>(argument)); break;
        case abi::GPIO_EMAC_DUMP: dump_mac_register(argument); break;
        default: drive_pins(command); break;
    }
    return 0;
}

}  // namespace

constexpr gwk_device_operations kGpioOperations{gpio_open, gpio_release, gpio_read, gpio_write, gpio_ioctl};

}  // namespace gw::isdnio
