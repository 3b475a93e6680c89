// The maintenance thread: it waits for a key, asks for the password and runs the shell.
#pragma once

namespace gw::maint {

[[noreturn]] void Maint_Task();

// One visit, from the key that has woken the console until it is idle again.
void run_login();

// Any thread. The first is true while the shell runs, the second from the password prompt on.
[[nodiscard]] bool mnt_getInMaintenance();
[[nodiscard]] bool login_is_running();

}  // namespace gw::maint
