#pragma once

namespace gw::gwmain {

// Starts every part of the firmware, then runs the main loop on the calling thread.
[[noreturn]] void run();

}  // namespace gw::gwmain
