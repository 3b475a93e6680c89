// Network management's view of the ports: their state, blocking and forced release.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/port.h"
#include "app/core/board.h"

namespace gw::callctl {

// The tear-down of a call turns kRequested into kBlocked.
enum class BlockState : uint8_t { kFree = 0, kRequested = 1, kBlocked = 2 };

extern std::array<std::atomic<BlockState>, core::kMaxChannels> g_oBlkChannel;

void Cmd_Line_Control(IeList ies);

// The ports in an IE of network management. The first number that is no port ends the list.
[[nodiscard]] Bytes listed_ports(IeList ies, uint8_t id);

}  // namespace gw::callctl
