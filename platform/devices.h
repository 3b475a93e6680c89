// The character devices of the two modules and the LED device.
//
// Their descriptors are good for these calls only. Results are those of the system calls, except that a failure is
// the negative error number: a command that a module refuses with -60 gives -60.
#pragma once

#include <cstdint>

#include "common/bytes.h"

namespace gw::platform {

// Opens "/dev/devgpio", "/dev/isdnio1" to "/dev/isdnio4", "/dev/netfwdc" or "/dev/devled": read-write, non-blocking.
[[nodiscard]] int open_device(const char* path);
void close_device(int device);

// The selector travels as the call's byte count. The buffer must hold the whole record that the selector names.
int read_device(int device, unsigned selector, MutableBytes buffer);
int write_device(int device, unsigned selector, Bytes data);

// An ioctl with a plain number as its argument.
int command_device(int device, unsigned command, uintptr_t argument = 0);

// An ioctl with the address of a record, which the module may read and write.
[[nodiscard]] int control_device(int device, unsigned command, MutableBytes record);

}  // namespace gw::platform
