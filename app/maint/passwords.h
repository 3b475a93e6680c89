// The console's three doors. Their passwords are hashes in the board's settings; a missing one opens nothing.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

enum class Door {
    kConsole,     // the shell
    kRemote,      // the TCP port
    kSupervisor,  // taking the console back from a TCP client
};

// Judges the line's first word, whole, and wipes the line.
[[nodiscard]] bool password_opens(Door door, ParArgs& typed);

}  // namespace gw::maint
