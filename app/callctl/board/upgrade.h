#pragma once

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

// Stores where the new firmware is and starts the download's thread, which installs it and restarts the board. When
// that cannot be done, the board goes on as before.
void Cmd_Upgrade(IeList ies);

}  // namespace gw::callctl
