// The maintenance thread: it waits for a key, asks for the password and runs the shell.
#pragma once

#include <string_view>

namespace gw::maint {

[[noreturn]] void Maint_Task();

// One visit, from the key that has woken the console until it is idle again.
void run_login();

// Any thread. The first is true while the shell runs, the second from the password prompt on.
[[nodiscard]] bool mnt_getInMaintenance();
// Only the maintenance thread, named as caller, may set the first; false for any other caller.
[[nodiscard]] bool mnt_setInMaintenance(std::string_view caller, bool on);
[[nodiscard]] bool login_is_running();

}  // namespace gw::maint
