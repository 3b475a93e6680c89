#include "app/gwmain/main_loop.h"

#include <cstdio>

#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/watchdog.h"

namespace gw::gwmain {

void ServiceMsgIsdm() { core::WatchdogPulse(false); }

void main_loop() {
    constexpr uint32_t kTickMs = 10;
    for (;;) {
        ++core::TimeCountInterval;
        ServiceMsgIsdm();
        std::fflush(stdout);
        core::msleep(kTickMs);
    }
}

}  // namespace gw::gwmain
