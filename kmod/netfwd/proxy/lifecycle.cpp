#include "kmod/netfwd/proxy/lifecycle.h"

#include <atomic>

#include "kmod/netfwd/proxy/diagnostics/proc_files.h"
#include "kmod/netfwd/proxy/diagnostics/reports.h"
#include "kmod/netfwd/proxy/h323/tcp_sessions.h"
#include "kmod/netfwd/proxy/media/hardware_cache.h"
#include "kmod/netfwd/proxy/media/media_clients.h"
#include "kmod/netfwd/proxy/signal_forward.h"
#include "kmod/netfwd/relay/hooks.h"

namespace gw::proxy {

constinit bool proxy_running = false;

namespace {

constexpr uint32_t kTicksBetweenPasses = GWK_HZ;

constinit gwk_timer* _timer = nullptr;
constinit gwk_semaphore* event_semaphore = nullptr;
constinit gwk_thread* thread = nullptr;
constinit std::atomic<bool> k_exit{false};

void note_whether_running() { proxy_running = _proxy_sighd.running || _proxy_medhd.running; }

void event_timer() {
    gwk_timer_start(_timer, kTicksBetweenPasses);
    gwk_semaphore_up(event_semaphore);
}

void event_thread() {
    gwk_printk(" :: kernel thread, entry\n");
    while (gwk_semaphore_down(event_semaphore) && !k_exit) {
        const kernel::PacketLock lock;
        expiry_pass();
    }
    gwk_printk(" :: kernel thread, exit\n");
}

// Also for a start that got only half way.
void stop_event_thread() {
    k_exit = true;
    if (_timer != nullptr) gwk_timer_destroy(_timer);
    if (thread != nullptr) {
        gwk_semaphore_up(event_semaphore);
        gwk_thread_join(thread);
    }
    if (event_semaphore != nullptr) gwk_semaphore_destroy(event_semaphore);
}

bool start_event_thread() {
    k_exit = false;
    event_semaphore = gwk_semaphore_create();
    _timer = gwk_timer_create(event_timer);
    thread = event_semaphore != nullptr && _timer != nullptr ? gwk_thread_start("netfwd-proxy", event_thread) : nullptr;
    if (thread == nullptr) return false;

    gwk_printk(" --- k_pid=%d\n", gwk_thread_id(thread));
    event_timer();
    return true;
}

}  // namespace

void start_signalling_proxy(const Host& own) {
    _proxy_sighd.own = own;
    _proxy_sighd.running = true;
    note_whether_running();
}

void stop_signalling_proxy() {
    _proxy_sighd.running = false;
    note_whether_running();
    prx_sigsvr_release();
}

void start_media_proxy(const Host& own, const Host& second) {
    _proxy_medhd.own = own;
    _proxy_medhd.second = second;
    _proxy_medhd.running = true;
    note_whether_running();
}

void stop_media_proxy() {
    _proxy_medhd.running = false;
    note_whether_running();
    prx_medcli_release();
    prx_medhw_release();
}

void expiry_pass() {
    prx_close_hwaddr();
    for (prx_sigsvr& server : _proxy_sighd.servers) {
        if (server.kind == ServerKind::kH323) {
            prx_close_tcpses(server);
        } else {
            prx_close_sipses(server.sessions);
        }
    }
}

// proxy_close() leaves all state at its start values.
bool proxy_open() {
    if (start_event_thread() && proc_create_file()) return true;
    stop_event_thread();
    return false;
}

void proxy_close() {
    {
        const kernel::PacketLock lock;
        stop_signalling_proxy();
        stop_media_proxy();
    }
    stop_event_thread();
    proc_remove_file();

    const kernel::PacketLock lock;
    prx_sigcap_release();
    prx_sigfwd_release();
    free_tcp_session_table();
    restart_sip_session_ids();
    discard_reports();
    discard_trace();
}

}  // namespace gw::proxy
