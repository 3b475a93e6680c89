// The user-space kernel as a process sees it. Results are those of the module, or a negative error number.
//
// A buffer given here is the only user memory that the module can copy to or from during the call, so a copy that is
// too long fails as it would at the end of a mapping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace gw::sim::kernel {

// These take the device's major. A handle is the caller's business: each open needs its release.
[[nodiscard]] int open(unsigned major);
int release(unsigned major);
long read(unsigned major, size_t count, MutableBytes buffer);
long write(unsigned major, size_t count, Bytes data);
long ioctl(unsigned major, unsigned command, MutableBytes record);
long ioctl(unsigned major, unsigned command, uintptr_t argument = 0);

[[nodiscard]] std::optional<std::string> read_proc(std::string_view name);
// 0, or the writer's error.
[[nodiscard]] int write_proc(std::string_view name, std::string_view text);

}  // namespace gw::sim::kernel
