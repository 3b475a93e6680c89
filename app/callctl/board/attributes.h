#pragma once

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

// The KORB's board-wide parameters. Each IE replaces the value before it; nothing is answered.
void ISDB_SetBoardAttributes(IeList ies);

}  // namespace gw::callctl
