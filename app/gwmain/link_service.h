#pragma once

namespace gw::gwmain {

// Starts the system link and opens the application's ends of its queues. A failure is logged, and start-up goes on:
// registration restarts a board that has no queues.
void CreateSvcThread();

}  // namespace gw::gwmain
