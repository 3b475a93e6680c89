// The status event: what the board is, and where its voice channels take RTP.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "app/core/board.h"

namespace gw::callctl {

// By port and stream (0 or 1), in network order. Zero until the first status event has announced them.
extern std::array<std::array<std::atomic<uint16_t>, 2>, core::kMaxChannels> g_wLocalRTPPort;

void Status_GWLNK_Msg();

// GWS_IE_BOARD_TYPE, which tells the side of the ISDN lines that the board plays.
[[nodiscard]] uint8_t board_type();

}  // namespace gw::callctl
