// What the KORB's commands leave for the ISDN layers to read, from their own threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/port.h"
#include "app/core/board.h"

namespace gw::callctl {

enum class TeiMode : uint8_t { kFixed = 0, kAutomatic = 1, kNotSet = 255 };

// By line. The board attributes set all of them, layer 3's line attributes one.
extern std::array<std::atomic<TeiMode>, core::kMaxLines> g_oL2TeiMode;

// Line attributes have come: from now on the service switch is reported.
extern std::atomic<bool> G_link_est_start;

// All LEDs are to blink.
extern std::atomic<bool> g_oLedControl;

// The circuit last put in data mode; received B-channel frames are reported on its call id.
extern std::atomic<Port> g_PPPch;

void Cmd_Led_Flash(Bytes body);
void Cmd_Line_Attributes(Port circuit, IeList ies);
void Cmd_Bch_Available(Port circuit);
void Cmd_Ppp_Enable(Port circuit);
void Cmd_Bch_Data(Port circuit, Bytes body);

}  // namespace gw::callctl
