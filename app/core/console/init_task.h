// The console-side thread: it starts the initialisation task, then covers short stalls of the main loop.
#pragma once

#include <cstdint>

namespace gw::core {

bool UartInit();

// Brings up the lines, the channels and the maintenance console, and releases the two waits below.
void Init_Task();

// Both return at once when the initialisation is over.
void WaitTaskStartEventNormal();
void WaitTaskStartEvent();

// The start of a board type without a main loop: runs the initialisation task and returns when it has ended, or at the
// next key after a cancel message on its control queue.
void Application_Initialize();

// Called every 100 ms. While the main loop stands still it pulses the watchdog, but for 4.9 s at most.
class StallWatch {
public:
    void check();

private:
    uint32_t last_tick_ = 0;
    uint32_t stalled_checks_ = 0;
};

}  // namespace gw::core
