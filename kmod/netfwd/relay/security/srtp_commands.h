// The commands for SRTP contexts. Contexts outlast a close of the device.
#pragma once

#include <cstdint>

namespace gw::relay {

// Under the packet lock: frees every context, and clears the replay-protection flag.
void srtp_close();

// A setting that is only kept and shown: each context's window is always in force. Under the packet lock.
[[nodiscard]] bool replay_protection();

// Takes the packet lock itself.
[[nodiscard]] int srtp_ioctl(unsigned command, uintptr_t argument);

}  // namespace gw::relay
