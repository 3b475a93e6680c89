/*
 * Serves device nodes from a fixed table of paths. Opening one yields a number that carries its
 * major, and the later calls turn that number back into the major and pass the request to the
 * simulated kernel. Opening and writing the LED node are answered here instead, and the last byte
 * written is kept for led_pattern().
 */
#include "platform/devices.h"

#include <atomic>
#include <cerrno>
#include <string_view>

#include "sim/kernel/syscalls.h"
#include "sim/platform/hardware.h"

namespace gw::platform {
namespace {

// A descriptor is this plus the major: far from any real one, so that a slip shows as EBADF.
constexpr int kFirstDescriptor = 0x10000;
constexpr unsigned kLedMajor = 244;

struct Node {
    std::string_view path;
    unsigned major;
};

constexpr Node kNodes[] = {
    {"/dev/netfwdc", 238}, {"/dev/devled", kLedMajor}, {"/dev/devgpio", 245}, {"/dev/isdnio1", 247},
    {"/dev/isdnio2", 251}, {"/dev/isdnio3", 249},      {"/dev/isdnio4", 250},
};

std::atomic<uint8_t> leds;

// Undoes the sum made by open_device: 0x100EE less 0x10000 is 238, the major of /dev/netfwdc. A
// lower number, such as the negative result of a failed open, gives -EBADF and the call is not
// made.
template <typename Call>
int with_major(int device, Call call) {
    return device < kFirstDescriptor ? -EBADF : static_cast<int>(call(device - kFirstDescriptor));
}

}  // namespace

int open_device(const char* path) {
    for (const Node& node : kNodes) {
        if (node.path != path) continue;
        const int result = node.major == kLedMajor ? 0 : sim::kernel::open(node.major);
        return result < 0 ? result : kFirstDescriptor + static_cast<int>(node.major);
    }
    return -ENOENT;
}

void close_device(int device) { with_major(device, sim::kernel::release); }

int read_device(int device, unsigned selector, MutableBytes buffer) {
    return with_major(device, [=](unsigned major) { return sim::kernel::read(major, selector, buffer); });
}

int write_device(int device, unsigned selector, Bytes data) {
    return with_major(device, [=](unsigned major) -> long {
        if (major != kLedMajor) return sim::kernel::write(major, selector, data);
        // Has to come before data[0], which an empty span does not have.
        if (data.empty()) return -EFAULT;
        leds = data[0];
        return 1;
    });
}

int command_device(int device, unsigned command, uintptr_t argument) {
    return with_major(device, [=](unsigned major) { return sim::kernel::ioctl(major, command, argument); });
}

int control_device(int device, unsigned command, MutableBytes record) {
    return with_major(device, [=](unsigned major) { return sim::kernel::ioctl(major, command, record); });
}

}  // namespace gw::platform

uint8_t gw::sim::led_pattern() { return platform::leds; }
