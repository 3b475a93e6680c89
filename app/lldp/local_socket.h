// The agent's socket in the file system. It listens, but serves no client.
#pragma once

#include "platform/descriptor.h"

namespace gw::lldp {

inline constexpr char kLocalSocketPath[] = "/var/run/lldp_agent.sock";

// Replaces the path that an earlier start has left. A failure is only traced.
[[nodiscard]] platform::Descriptor open_local_socket();

}  // namespace gw::lldp
