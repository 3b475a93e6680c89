// isdnio between a caller and a chip that both do anything: the input is a list of device calls and interrupts, and
// also gives the value of every register that is read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdlib>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/syscalls.h"
#include "sim/models/chips/gpio_model.h"
#include "sim/models/chips/peb3086_model.h"

namespace {

namespace kernel = gw::sim::kernel;

constexpr unsigned kGpio = 245;
constexpr unsigned kMajors[] = {kGpio, 247, 251, 249, 250};

void attach_chips(FuzzedDataProvider& input) {
    const auto ignore = [](uint32_t /*offset*/, uint32_t /*value*/) {};
    kernel::attach_registers(gw::sim::GpioModel::kPhysicalAddress,
                             {[&input](uint32_t /*offset*/) { return input.ConsumeIntegral<uint16_t>(); }, ignore});

    // What the FIFOs hold does not matter, and would use the input up.
    const auto read = [&input](uint32_t offset) -> uint32_t {
        return offset == 0x00 || offset == 0x7A ? 0x55 : input.ConsumeIntegral<uint8_t>();
    };
    for (const uint32_t address : gw::sim::Peb3086Model::kPhysicalAddresses) {
        kernel::attach_registers(address, {read, ignore});
    }
}

void call_device(FuzzedDataProvider& input) {
    const unsigned major = input.PickValueInArray(kMajors);
    const size_t selector =
        input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(160, 167) : input.ConsumeIntegralInRange(0, 600);
    std::vector<uint8_t> buffer = input.ConsumeBytes<uint8_t>(4);
    buffer.resize(input.ConsumeIntegralInRange(0, 1600));

    long result = 0;
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: result = kernel::read(major, selector, buffer); break;
        case 1: result = kernel::write(major, selector, buffer); break;
        default: result = kernel::ioctl(major, selector, input.ConsumeIntegral<uint16_t>()); break;
    }
    if (result != 0 && result != -ENODEV && result != -ENXIO) std::abort();  // a two-line board lacks two devices
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input{data, size};
    kernel::take_log();
    attach_chips(input);
    if (peb_init() != 0) std::abort();
    kernel::ioctl(kGpio, 96);

    while (input.remaining_bytes() != 0) {
        if (input.ConsumeBool()) {
            kernel::raise_irq(33);
        } else {
            call_device(input);
        }
    }
    peb_exit();
    if (kernel::live_allocations() != 0) std::abort();
    return 0;
}
