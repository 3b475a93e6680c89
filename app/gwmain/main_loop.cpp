#include "app/gwmain/main_loop.h"

#include <cstdio>

#include "app/callctl/gwlnk/dispatcher.h"
#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/periodic.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/voice/periodic.h"
#include "app/core/board.h"
#include "app/core/clock.h"
#include "app/core/watchdog.h"

namespace gw::gwmain {
namespace {

using callctl::Outcome;

// One command a tick. During a firmware download commands are lost and the timers stand still.
Outcome serve_korb() {
    syslink::PtMsgQBuffer buffer;
    const int length = syslink::ptMsgQReceive(callctl::g_atAppMainMsgQIDs.commands, buffer);
    if (length > 0 && !core::g_bDownloading) {
        const Outcome outcome = callctl::Process_GWLNK_Msg(Bytes{buffer}.first(static_cast<size_t>(length)));
        if (outcome != Outcome::kCarryOn) return outcome;
    }
    if (core::g_bDownloading) return Outcome::kCarryOn;

    if (!callctl::is_registered() && core::g_LinkStatus != 0) callctl::Process_IsdmRegGWLNK();
    return callctl::ProcessISDM();
}

}  // namespace

void ServiceMsgIsdm() {
    if (serve_korb() == Outcome::kRestartBoard) core::await_restart();
    callctl::ProcessCallBackDctl();
    core::WatchdogPulse(false);
}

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
