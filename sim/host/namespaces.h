#pragma once

#include <functional>

#include "sim/host/check.h"

namespace gw::sim {

// Makes new user, network, mount, IPC and PID namespaces, and returns as their first process, which is root there. The
// original process only waits: it ends with that one's status, and takes everything inside with it when it is told to
// end. Call it before any thread exists.
void enter_namespaces();

// The calling thread's network namespace.
[[nodiscard]] Descriptor current_network();

// A new one, with only its loop-back interface, and without IPv6.
[[nodiscard]] Descriptor new_network();

// Moves the calling thread; what it has opened stays where it was opened.
void enter_network(int network);
void in_network(int network, const std::function<void()>& action);

// How the `ip` program is told of a namespace.
[[nodiscard]] std::string network_path(int network);

// False when the kernel refuses.
bool write_setting(const std::string& path, const std::string& value);

}  // namespace gw::sim
