// /dev/netfwdc. The commands and their records are in common/abi/netfwd*.h.
#pragma once

#include "kmod/kernel/scoped.h"

namespace gw::relay {

inline constexpr char kDeviceName[] = "netfwdc";
inline constexpr char kRevision[] = "2.0Bl, ip-filter";

[[nodiscard]] bool register_control_device();
void unregister_control_device();

// User copies may sleep, so a command runs under the packet lock between them.
template <typename Record>
int run_command(int (*command)(const Record&), uintptr_t argument) {
    const auto record = kernel::read_user<Record>(argument);
    const kernel::PacketLock lock;
    return command(record);
}

// The same for a command that fills its record in, which is copied back if it succeeds.
template <typename Record>
int run_query(int (*query)(Record&), uintptr_t argument) {
    auto record = kernel::read_user<Record>(argument);
    int result = 0;
    {
        const kernel::PacketLock lock;
        result = query(record);
    }
    if (result == 0) kernel::write_user(argument, record);
    return result;
}

}  // namespace gw::relay
