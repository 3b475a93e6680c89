// The chip models inside the kernel. They have to be there, since isdnio reads registers in its interrupt handler; time
// and the lines come from a process, one thread of which makes all the commands.
#include "kmod/kernel/scoped.h"
#include "sim/models/chips/gpio_model.h"
#include "sim/models/chips/peb3086_model.h"
#include "sim/qemu/chips/commands.h"
#include "sim/qemu/chips/module.h"

namespace gw::sim::chips {
namespace {

constexpr unsigned kLedMajor = 244;
// Splits an address into a block of 512 bytes and a register offset within it: the offset runs
// from 0 to 0x1FF.
constexpr uint32_t kOffsetMask = 0x1FF;
constexpr unsigned kInterruptsPerTick = 8;
constexpr long kAgain = -11;
constexpr long kInvalid = -22;

struct Chips {
    GpioModel gpio;
    std::array<Peb3086Model, 4> transceivers;
    // What each chip sent in the last tick. kTake empties the entries one by one, and the next
    // tick replaces those that are left.
    std::array<Peb3086Model::SentFrames, 4> sent;
    Frame frame;  // too large for the stack
};
Chips* chips;

// Compares block addresses only, so any offset within a chip's block finds it. Null means that the
// address belongs to none of them.
Peb3086Model* transceiver_at(uint32_t address) {
    for (size_t line = 0; line < chips->transceivers.size(); ++line) {
        if (Peb3086Model::kPhysicalAddresses[line] == (address & ~kOffsetMask)) return &chips->transceivers[line];
    }
    return nullptr;
}

bool is_gpio(uint32_t address) { return (address & ~kOffsetMask) == GpioModel::kPhysicalAddress; }

// Under the lock.
uint8_t interrupt_requests() {
    uint8_t requests = 0;
    for (size_t line = 0; line < chips->transceivers.size(); ++line) {
        if (chips->transceivers[line].wants_interrupt()) requests |= 1U << line;
    }
    return requests;
}

// Holds the lock just for the test. The handler that tick() raises afterwards reads registers, and
// chips_read takes the lock itself.
bool wants_interrupt() {
    const kernel::InterruptLock lock;
    return interrupt_requests() != 0;
}

// Runs the whole board for one millisecond under a single lock. The GPIO block goes first, and a
// chip held in reset is reset again before its own tick.
TickReport step() {
    const kernel::InterruptLock lock;
    TickReport report{.watchdog_expired = chips->gpio.tick(1)};
    for (size_t line = 0; line < chips->transceivers.size(); ++line) {
        Peb3086Model& chip = chips->transceivers[line];
        if (chips->gpio.transceivers_in_reset()) chip.reset();
        chips->sent[line] = chip.tick();
        // Counts the frames that the process can then fetch with kTake, at most one for each line
        // and channel.
        for (const auto& frame : chips->sent[line]) report.frames += frame ? 1 : 0;
        if (chip.layer1.network_side()) report.network_side |= 1U << line;
    }
    return report;
}

long tick(uintptr_t argument) {
    const TickReport report = step();
    // Raised outside the lock, at most eight times, so that a handler which does not end the
    // request cannot hold the process here for good.
    for (unsigned count = 0; count < kInterruptsPerTick && wants_interrupt(); ++count) chips_raise_irq();
    // Copying to the process may sleep, so it too happens after the lock has been released.
    return kernel::write_user(argument, report) ? 0 : kInvalid;
}

long offer(uintptr_t argument) {
    Frame& frame = chips->frame;
    // The whole structure is copied, whatever its length field says, and the fields are checked
    // before they serve as indices and size. The shared frame needs no lock, since one thread
    // makes all the commands.
    if (!gwk_copy_from_user(&frame, argument, sizeof frame) || frame.line >= chips->transceivers.size() ||
        frame.channel > raw(Peb3086Model::Channel::kB2) || frame.length > frame.data.size()) {
        return kInvalid;
    }
    const kernel::InterruptLock lock;
    const Bytes data = Bytes{frame.data}.first(frame.length);
    // With -EAGAIN the chip has not taken the frame, and the process has to offer it again.
    return chips->transceivers[frame.line].offer(Peb3086Model::Channel{frame.channel}, data) ? 0 : kAgain;
}

bool take_sent(Frame& frame) {
    const kernel::InterruptLock lock;
    for (frame.line = 0; frame.line < chips->sent.size(); ++frame.line) {
        for (frame.channel = 0; frame.channel < chips->sent[frame.line].size(); ++frame.channel) {
            std::optional<Bytes>& sent = chips->sent[frame.line][frame.channel];
            if (!sent) continue;
            frame.length = static_cast<uint16_t>(copy_bytes(frame.data, *sent));
            // Marks the frame as taken, so that the next call goes on to the following one.
            sent.reset();
            return true;
        }
    }
    return false;
}

long set_straps(unsigned command, uintptr_t argument) {
    const kernel::InterruptLock lock;
    if (command == kSetLines) {
        chips->gpio.fit_lines(static_cast<unsigned>(argument));
        return 0;
    }
    for (size_t line = 0; line < chips->transceivers.size(); ++line) {
        chips->transceivers[line].set_plugged((argument >> line & 1) != 0);
    }
    return 0;
}

long control(unsigned /*major*/, unsigned command, uintptr_t argument) {
    switch (command) {
        case kSetLines:
        case kPlug: return set_straps(command, argument);
        case kOffer: return offer(argument);
        case kTick: return tick(argument);
        // Nothing is written to the process when no frame is left, and -EAGAIN then tells it to
        // stop taking.
        case kTake: return take_sent(chips->frame) && kernel::write_user(argument, chips->frame) ? 0 : kAgain;
        default: return kInvalid;
    }
}

constexpr gwk_device_operations kControlDevice{.ioctl = control};

// Nobody looks at the LEDs here.
constexpr gwk_device_operations kLedDevice{.write = [](unsigned, uintptr_t, size_t) { return 1L; }};

}  // namespace

extern "C" int chips_start() {
    // The models must exist before the devices are registered, because a command may arrive at
    // once and uses them without a check.
    chips = kernel::create<Chips>();
    if (chips == nullptr) return -12;
    int result = gwk_register_device(kMajor, "gwchips", &kControlDevice);
    // The LED device is tried only if the first registration worked. If it fails, the first is
    // undone, and either failure frees the models below.
    if (result == 0 && (result = gwk_register_device(kLedMajor, "devled", &kLedDevice)) != 0)
        gwk_unregister_device(kMajor);
    if (result != 0) kernel::destroy(chips);
    return result;
}

extern "C" void chips_stop() {
    // The devices go first, so that no new command finds the models destroyed.
    gwk_unregister_device(kLedMajor);
    gwk_unregister_device(kMajor);
    kernel::destroy(chips);
}

extern "C" uint32_t chips_read(uint32_t address) {
    const kernel::InterruptLock lock;
    if (Peb3086Model* chip = transceiver_at(address)) return chip->read(address & kOffsetMask);
    // The request inputs are worked out at the moment of reading, so no stored copy has to follow
    // the chips.
    chips->gpio.interrupt_requests = interrupt_requests();
    // An address that belongs to no model reads as all ones.
    return is_gpio(address) ? chips->gpio.read(address & kOffsetMask) : UINT32_MAX;
}

extern "C" void chips_write(uint32_t address, uint32_t value) {
    const kernel::InterruptLock lock;
    // A transceiver register takes the low byte only; the GPIO block gets all 32 bits.
    if (Peb3086Model* chip = transceiver_at(address)) chip->write(address & kOffsetMask, static_cast<uint8_t>(value));
    if (is_gpio(address)) chips->gpio.write(address & kOffsetMask, value);
}

}  // namespace gw::sim::chips
