// The commands that change whom the board talks to, or who it is. One that is meant for another board, or names
// another KORB, is ignored without a word.
#pragma once

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/outcome.h"

namespace gw::callctl {

// The KORB orders the board to start over.
Outcome Cmd_Restart(IeList ies);

// The KORB announces that it has started over itself.
Outcome KORP_Restart(IeList ies);

// The KORB's addresses; they reach the flash with the next commit.
void Parse_KORP_Info_Set(IeList ies);

Outcome Mac_Change(IeList ies);

}  // namespace gw::callctl
