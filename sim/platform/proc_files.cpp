/*
 * Passes driver file reads and writes to the simulated kernel, turning a write's negative error
 * code into errno and false.
 */
#include "platform/proc_files.h"

#include <cerrno>

#include "sim/kernel/syscalls.h"

namespace gw::platform {

std::optional<std::string> read_driver_file(std::string_view name) { return sim::kernel::read_proc(name); }

bool write_driver_file(std::string_view name, std::string_view text) {
    const int result = sim::kernel::write_proc(name, text);
    if (result != 0) errno = -result;
    return result == 0;
}

}  // namespace gw::platform
