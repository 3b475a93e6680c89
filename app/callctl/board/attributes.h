#pragma once

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

// The KORB's board-wide parameters. Each IE replaces the value before it; nothing is answered. Gives the cabinet
// number for tell_cabinet_monitor() when they have switched the cabinet check.
std::optional<uint16_t> ISDB_SetBoardAttributes(IeList ies);

}  // namespace gw::callctl
