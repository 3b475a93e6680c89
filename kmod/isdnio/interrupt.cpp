#include "kmod/isdnio/interrupt.h"

#include <atomic>

#include "kmod/isdnio/layer1.h"
#include "kmod/isdnio/registers.h"
#include "kmod/kernel/scoped.h"

namespace gw::isdnio {
namespace {

constexpr unsigned kTransceiverIrq = 33;

// The requests of transceivers 0 to 3 are GPIO inputs 2 to 5, active low.
constexpr uint32_t kFirstRequestPin = 1U << 2;

std::atomic<bool> installed;

void soc_peb_interrupt() {
    const kernel::InterruptLock lock;
    const uint32_t inputs = read_gpio(GpioRegister::kInput);
    for (uint8_t line = 0; line < MAX_LINE_NUM; ++line) {
        if ((inputs & kFirstRequestPin << line) == 0) DEV_L1_ProcessInterrupt(line);
    }
}

}  // namespace

void interrupt_enable() {
    if (installed.exchange(true)) return;
    if (gwk_request_irq(kTransceiverIrq, "SoC peb", soc_peb_interrupt) == 0) {
        gwk_printk("PEB PRI IRQ, starting...\n");
    } else {
        gwk_printk("PEB PRI IRQ, setup fail!\n");
        installed = false;
    }
}

void interrupt_release() {
    if (installed.exchange(false)) gwk_free_irq(kTransceiverIrq);
}

}  // namespace gw::isdnio
