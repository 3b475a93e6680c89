#include "app/lldp/agent.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/callctl/voice/pass_through.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/ut/threads.h"
#include "app/lldp/event_loop.h"
#include "app/lldp/local_socket.h"
#include "app/lldp/local_values.h"
#include "app/lldp/signals.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr uint32_t kStartPauseMs = 2000;

// Orders the starts and the changes of the switches.
std::mutex control_mutex;
core::UT_Thread g_tidLldpEvtThread;
std::atomic<bool> stop_requested;

void require_root() {
    if (getuid() == 0) return;
    std::fprintf(stderr, "You must be running as root to run %s!\n", program_invocation_short_name);
    std::_Exit(EXIT_FAILURE);
}

// The sockets and the neighbours end with the thread. What it has published of its port stays for the pages.
void _lldpEvtThread() {
    debug_set_flags(kTraceClasses);
    debug_lldp_printf(Trace::kNormal, "[INIT] Start LLDP Service !!!!!!!!!!!!!!\n");
    const platform::Descriptor neighbor_local_sd = open_local_socket();
    require_root();

    EventLoop loop = initializeLLDP();
    install_signal_handlers();
    while (g_ucLLDPEnable != 0 && !stop_requested) run_pass(loop);
    core::mt_printf("Destroy _lldpEvtThread \r\n");
}

// Takes a tick at most.
void stop_thread() {
    stop_requested = true;
    core::UT_ThreadJoin(g_tidLldpEvtThread);
    stop_requested = false;
}

int startLLDPService() {
    g_tidLldpEvtThread = core::UT_ThreadCreate(_lldpEvtThread);
    if (!g_tidLldpEvtThread) debug_lldp_printf(Trace::kNormal, "CAUTION!! SM Service thread create fail.\r\n");
    core::msleep(kStartPauseMs);
    return g_tidLldpEvtThread ? 0 : -1;
}

int restart() {
    stop_thread();
    callctl::Set_PassThru_Cmd_Device(callctl::Template::kReceiveLldpGroup);
    lldp_init_val();
    return startLLDPService();
}

}  // namespace

int LLDPService() {
    const std::lock_guard lock{control_mutex};
    return restart();
}

bool set_switches(bool lldp, bool med) {
    const std::lock_guard lock{control_mutex};
    med = med && lldp;
    store_switches(lldp, med);
    if (lldp && g_ucLLDPEnable == 0) {
        restart();
        return true;
    }
    g_ucLLDPEnable = lldp ? 1 : 0;
    g_ucLLDPMEDEnable = med ? 1 : 0;
    return false;
}

}  // namespace gw::lldp
