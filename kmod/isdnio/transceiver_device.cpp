// Copies to and from the caller may sleep, so they are made outside the interrupt lock, through a record of the
// call's own.
#include <memory>

#include "common/abi/peb3086.h"
#include "common/abi/transceiver.h"
#include "kmod/isdnio/devices.h"
#include "kmod/isdnio/hdlc.h"
#include "kmod/isdnio/layer1.h"
#include "kmod/kernel/scoped.h"

namespace gw::isdnio {
namespace {

// Frame records are too large for a kernel's stack.
template <typename Record>
auto allocate() {
    const auto destroy = [](Record* record) { kernel::destroy(record); };
    return std::unique_ptr<Record, decltype(destroy)>{kernel::create<Record>(), destroy};
}

template <typename Function, typename... Arguments>
auto locked(Function function, Arguments&&... arguments) {
    const kernel::InterruptLock lock;
    return function(arguments...);
}

uint8_t line_of(unsigned major) {
    uint8_t line = 0;
    while (line + 1 < kMaxLines && abi::kTransceiverMajors[line] != major) ++line;
    return line;
}

void report(uintptr_t buffer, uint8_t line, uint8_t value) {
    kernel::write_user(buffer, abi::LineReport{line, value, 0});
}

// Without memory the frame stays in its ring, for the next read.
bool copy_out_frame(uint8_t line, Channel channel, uintptr_t buffer) {
    if (!locked(frame_waiting, line, channel)) return false;
    const auto record = allocate<abi::PEB_RX_FRAME_REC>();
    if (!record || !locked(take_frame, line, channel, *record)) return false;
    gwk_copy_to_user(buffer, record.get(), offsetof(abi::PEB_RX_FRAME_REC, frame) + load_be16(record->length));
    return true;
}

void read_frame(uint8_t line, Channel channel, uintptr_t buffer) {
    if (copy_out_frame(line, channel, buffer)) return;
    const uint8_t nothing[] = {abi::kNothing, abi::kNothing};
    gwk_copy_to_user(buffer, nothing, channel == Channel::kD ? 1 : 2);
}

void read_primitive(uint8_t line, uintptr_t buffer) {
    if (const auto primitive = locked(take_primitive, line)) {
        report(buffer, line, raw(*primitive));
    } else {
        kernel::write_user(buffer, abi::kNothing);
    }
}

void write_frame(uint8_t line, Channel channel, uintptr_t buffer) {
    const auto record = allocate<abi::PEB_TX_FRAME_REC>();
    if (!record) return;
    gwk_copy_from_user(record->length, buffer, sizeof record->length);
    const size_t length = load_be16(record->length);
    if (length > longest_frame(channel)) return;

    gwk_copy_from_user(record->frame, buffer + sizeof record->length, length);
    locked(send_frame, line, channel, Bytes{record->frame, length});
}

void reset_b_channel_rings(uint8_t line) {
    DEV_BCH_InitBCHTxBuffer(line);
    DEV_BCH_InitBCHRxBuffer(line);
}

void write_register(uint8_t line, size_t address, uint8_t value) {
    switch (address) {
        case abi::peb::CMDRD: command_controller(line, Channel::kD, value); break;
        case abi::peb::CMDRB: command_controller(line, Channel::kB, value); break;
        default: PEB_write(line, address, value); break;
    }
}

int peb_open(unsigned major) {
    gwk_printk("%s Open\n", kTransceiverNames[line_of(major)]);
    locked(discard_primitives, line_of(major));
    return 0;
}

int peb_release(unsigned major) {
    gwk_printk("%s Close\n", kTransceiverNames[line_of(major)]);
    return 0;
}

long peb_read(unsigned major, uintptr_t buffer, size_t selector) {
    const uint8_t line = line_of(major);
    switch (selector) {
        case abi::PEB_RD_D_FRAME: read_frame(line, Channel::kD, buffer); break;
        case abi::PEB_RD_B_FRAME: read_frame(line, Channel::kB, buffer); break;
        case abi::PEB_RD_L1_PRIMITIVE: read_primitive(line, buffer); break;
        case abi::PEB_RD_LINE_STATE: report(buffer, line, raw(locked(line_state, line))); break;
        case abi::PEB_RD_T_DR_START: report(buffer, 0, locked(take_t_dr_request, line)); break;
        case abi::PEB_RD_T1_START: report(buffer, 0, locked(take_t1_request, line)); break;
        default: kernel::write_user(buffer, locked(PEB_read, line, selector)); break;
    }
    return 0;
}

long peb_write(unsigned major, uintptr_t buffer, size_t selector) {
    const uint8_t line = line_of(major);
    switch (selector) {
        case abi::PEB_WR_D_FRAME: write_frame(line, Channel::kD, buffer); break;
        case abi::PEB_WR_B_FRAME: write_frame(line, Channel::kB, buffer); break;
        case abi::PEB_WR_LINE_STATE: locked(set_line_state, line, kernel::read_user<abi::LineState>(buffer)); break;
        case abi::PEB_WR_B_INIT: locked(reset_b_channel_rings, line); break;
        case abi::PEB_WR_T_DR_TIMEOUT: locked(DEV_T_DR_TimeOut, line); break;
        default: locked(write_register, line, selector, kernel::read_user<uint8_t>(buffer)); break;
    }
    return 0;
}

long peb_ioctl(unsigned /*major*/, unsigned /*command*/, uintptr_t /*argument*/) { return 0; }

}  // namespace

constexpr gwk_device_operations kTransceiverOperations{peb_open, peb_release, peb_read, peb_write, peb_ioctl};

}  // namespace gw::isdnio
