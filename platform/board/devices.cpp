#include "platform/devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace gw::platform {
namespace {

int result_or_error(long result) { return result < 0 ? -errno : static_cast<int>(result); }

}  // namespace

int open_device(const char* path) { return result_or_error(::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC)); }

void close_device(int device) { ::close(device); }

// The C library's read and write take the count for the buffer's size, and abort when it is larger.
int read_device(int device, unsigned selector, MutableBytes buffer) {
    return result_or_error(::syscall(SYS_read, device, buffer.data(), size_t{selector}));
}

int write_device(int device, unsigned selector, Bytes data) {
    return result_or_error(::syscall(SYS_write, device, data.data(), size_t{selector}));
}

int command_device(int device, unsigned command, uintptr_t argument) {
    return result_or_error(::ioctl(device, command, argument));
}

int control_device(int device, unsigned command, MutableBytes record) {
    return result_or_error(::ioctl(device, command, record.data()));
}

}  // namespace gw::platform
