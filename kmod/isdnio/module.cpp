// Loading and unloading. A device is registered only when the windows behind it are mapped.
#include <utility>

#include "common/abi/gpio.h"
#include "common/abi/transceiver.h"
#include "kmod/isdnio/devices.h"
#include "kmod/isdnio/hdlc.h"
#include "kmod/isdnio/interrupt.h"
#include "kmod/isdnio/layer1.h"

namespace gw::isdnio {
namespace {

constexpr uint32_t kGpioAddress = 0x10070000;
constexpr uint32_t kMacAddress = 0x100DE000;
constexpr std::array<uint32_t, kMaxLines> kTransceiverAddresses{0x11400000, 0x11480000, 0x11500000, 0x11580000};
constexpr std::array<const char*, kMaxLines> kTransceiverTitles{"PEB1", "PEB2", "PEB3", "PEB4"};

constexpr int kCannotMap = -12;  // -ENOMEM

bool gpio_registered;
uint8_t registered_lines;

bool map(gwk_window*& window, uint32_t address) {
    window = gwk_map_registers(address, kWindowSize);
    return window != nullptr;
}

void unmap(gwk_window*& window) {
    if (window != nullptr) gwk_unmap_registers(std::exchange(window, nullptr));
}

int register_device(unsigned major, const char* name, const char* title, const gwk_device_operations& operations) {
    const int result = gwk_register_device(major, name, &operations);
    if (result < 0) {
        gwk_printk("unable to get major %u for %s \n", major, name);
        return result;
    }
    gwk_printk("REGISTER device %s OK \n", title);
    return 0;
}

void report_dsp(abi::DspModel model) {
    switch (model) {
        case abi::DspModel::kM82801: gwk_printk("DSP_M82801 :%X \n", raw(model)); return;
        case abi::DspModel::kM82805: gwk_printk("DSP_M82805 :%X \n", raw(model)); return;
    }
    gwk_printk("DSP_UNKNOWN :%X \n", raw(model));
}

int add_gpio_device() {
    if (!map(emac_io_base, kMacAddress)) {
        gwk_printk("EMAC : cannot map nand memory\n");
        return kCannotMap;
    }
    if (!map(gpio_io_base, kGpioAddress)) {
        gwk_printk("\nBASE : map nand memory gpio= %x\n", 0);
        return kCannotMap;
    }
    const auto model = static_cast<abi::DspModel>(read_board_id());
    MAX_LINE_NUM = model == abi::DspModel::kM82801 ? 2 : 4;

    if (const int result = register_device(abi::kGpioMajor, kGpioName, "GPIO", kGpioOperations)) return result;
    gpio_registered = true;
    gwk_printk("\nBASE : map nand memory 1 = %08x\n", kGpioAddress);
    report_dsp(model);
    return 0;
}

int add_transceiver_device(uint8_t line) {
    if (!map(peb_io_base[line], kTransceiverAddresses[line])) {
        gwk_printk("\nBASE : map nand memory %d= %08x\n", line + 1, 0);
        return kCannotMap;
    }
    const int result = register_device(abi::kTransceiverMajors[line], kTransceiverNames[line], kTransceiverTitles[line],
                                       kTransceiverOperations);
    if (result != 0) return result;
    ++registered_lines;
    gwk_printk("\nBASE : map nand memory %d = %08x\n", line + 1, kTransceiverAddresses[line]);
    return 0;
}

void unregister_device(unsigned major, const char* name) {
    gwk_unregister_device(major);
    gwk_printk("UNREGISTER %s OK\n", name);
}

void unload() {
    if (std::exchange(gpio_registered, false)) unregister_device(abi::kGpioMajor, kGpioName);
    for (uint8_t line = 0; line < registered_lines; ++line) {
        unregister_device(abi::kTransceiverMajors[line], kTransceiverNames[line]);
    }
    registered_lines = 0;

    interrupt_release();
    for (gwk_window*& window : peb_io_base) unmap(window);
    unmap(gpio_io_base);
    unmap(emac_io_base);
}

int load() {
    reset_layer1();
    for (uint8_t line = 0; line < kMaxLines; ++line) {
        reset_rings(line, Channel::kD);
        reset_rings(line, Channel::kB);
    }

    int result = add_gpio_device();
    for (uint8_t line = 0; result == 0 && line < MAX_LINE_NUM; ++line) result = add_transceiver_device(line);
    if (result != 0) unload();
    return result;
}

}  // namespace
}  // namespace gw::isdnio

int peb_init() { return gw::isdnio::load(); }

void peb_exit() { gw::isdnio::unload(); }
