#pragma once

namespace gw::sim::kernel {

// Ends the process if the calling thread holds a module's lock: a real kernel would sleep there, and hang.
void might_sleep(const char* call);

inline thread_local bool holds_packet_lock = false;

}  // namespace gw::sim::kernel
