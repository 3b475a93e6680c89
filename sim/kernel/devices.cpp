// Character devices, and the copies to and from their callers.
#include <atomic>
#include <cerrno>
#include <cstring>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/syscalls.h"

namespace gw::sim::kernel {
namespace {

// Indexed by major number; null marks a free one.
std::array<std::atomic<const gwk_device_operations*>, 256> devices;

// The memory that the call in progress on this thread has been given.
struct UserMemory {
    Bytes range;
    bool writable = false;

    [[nodiscard]] uintptr_t address() const { return reinterpret_cast<uintptr_t>(range.data()); }
    // One unsigned subtraction covers both ends. With 100 bytes at address 1000, start 1090 gives
    // offset 90, so 10 bytes fit and 11 don't; start 990 wraps to a huge offset and is refused.
    [[nodiscard]] bool holds(uintptr_t start, size_t size) const {
        const uintptr_t offset = start - address();
        return size == 0 || (offset <= range.size() && size <= range.size() - offset);
    }
};
// Each thread has its own, so calls running at the same time don't see each other's buffers.
thread_local UserMemory user;

template <typename Operation, typename... Arguments>
long call(unsigned major, Operation gwk_device_operations::*operation, UserMemory memory, Arguments... arguments) {
    const gwk_device_operations* device = major < devices.size() ? devices[major].load() : nullptr;
    if (device == nullptr) return -ENXIO;
    // Only open and release pass no further arguments: a driver may leave those out and they
    // succeed, while a missing read, write or ioctl is an error.
    if (device->*operation == nullptr) return sizeof...(arguments) == 0 ? 0 : -EINVAL;

    user = memory;
    const long result = (device->*operation)(major, arguments...);
    // Once the handler has returned, a copy of one or more bytes fails again.
    user = {};
    return result;
}

}  // namespace

int open(unsigned major) { return static_cast<int>(call(major, &gwk_device_operations::open, {})); }

int release(unsigned major) { return static_cast<int>(call(major, &gwk_device_operations::release, {})); }

long read(unsigned major, size_t count, MutableBytes buffer) {
    const UserMemory memory{buffer, true};
    return call(major, &gwk_device_operations::read, memory, memory.address(), count);
}

long write(unsigned major, size_t count, Bytes data) {
    const UserMemory memory{data, false};
    return call(major, &gwk_device_operations::write, memory, memory.address(), count);
}

long ioctl(unsigned major, unsigned command, MutableBytes record) {
    const UserMemory memory{record, true};
    return call(major, &gwk_device_operations::ioctl, memory, command, memory.address());
}

long ioctl(unsigned major, unsigned command, uintptr_t argument) {
    // No memory goes with a plain argument, so a handler that takes it for an address gets a
    // failed copy.
    return call(major, &gwk_device_operations::ioctl, {}, command, argument);
}

}  // namespace gw::sim::kernel

using namespace gw::sim::kernel;

int gwk_register_device(unsigned major, const char* /*name*/, const gwk_device_operations* operations) {
    might_sleep(__func__);
    const gwk_device_operations* none = nullptr;
    // The exchange stores the operations only over null, so of two drivers that want the same
    // major one gets -EBUSY. A major above 255 makes at() throw.
    return devices.at(major).compare_exchange_strong(none, operations) ? 0 : -EBUSY;
}

void gwk_unregister_device(unsigned major) {
    might_sleep(__func__);
    devices.at(major) = nullptr;
}

bool gwk_copy_from_user(void* to, uintptr_t from, size_t size) {
    might_sleep(__func__);
    if (size == 0) return true;
    if (!user.holds(from, size)) {
        // The destination is cleared so that a handler that goes on after a failure doesn't use
        // stale bytes.
        std::memset(to, 0, size);
        return false;
    }
    std::memcpy(to, reinterpret_cast<const void*>(from), size);
    return true;
}

bool gwk_copy_to_user(uintptr_t to, const void* from, size_t size) {
    might_sleep(__func__);
    if (size == 0) return true;
    // The data of a write is readable only, so copying into it fails even within its range.
    if (!user.writable || !user.holds(to, size)) return false;
    std::memcpy(reinterpret_cast<void*>(to), from, size);
    return true;
}
