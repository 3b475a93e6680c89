#pragma once

#include "app/callctl/outcome.h"
#include "common/bytes.h"

namespace gw::callctl {

// Hands one message of the application queue to the handler of its command. Main thread; returns when the DSP has
// answered whatever the command asked of it.
Outcome Process_GWLNK_Msg(Bytes queue_message);

}  // namespace gw::callctl
