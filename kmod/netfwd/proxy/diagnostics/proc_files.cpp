#include "kmod/netfwd/proxy/diagnostics/proc_files.h"

#include "kmod/netfwd/proxy/diagnostics/reports.h"
#include "kmod/netfwd/proxy/media/media_clients.h"
#include "kmod/netfwd/proxy/servers.h"
#include "kmod/netfwd/relay/text.h"

namespace gw::proxy {
namespace {

constexpr char kInfoFile[] = "proxy_info";
constexpr char kTraceFile[] = "proxy_trace";
constexpr size_t kLongestCommand = 100;

// Written as in C.
uint32_t number_in_any_base(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) return relay::leading_number(text, 16);
    return relay::leading_number(text, text.starts_with('0') ? 8 : 10);
}

void reset_if_idle(const prx_sigsvr& server) {
    bool idle = true;
    server.for_each_client([&idle](const Client& client) { idle &= client.load.busy == 0; });
    if (!idle) return;

    server.for_each_client([](Client& client) {
        client.load.serviced = client.answered = 0;
        client.capture->load.forget_sessions();
        client.capture->load.serviced = 0;
    });
}

// Peaks and message statistics are kept.
void reset_statistics() {
    for (const prx_sigsvr& server : _proxy_sighd.servers) reset_if_idle(server);
    for (const prx_medcli& client : _proxy_medhd.clients) {
        for (PortCounters& counters : client.counters) counters = {};
    }
}

int write_prxinfo(const char* text, size_t length) {
    const std::string_view command{text, length < kLongestCommand ? length : kLongestCommand};
    const auto says = [command](std::string_view word) { return relay::text_after(command, word).has_value(); };

    const kernel::PacketLock lock;
    if (says("proxy_signal")) {
        report_signalling(says("detail"));
    } else if (says("proxy_media")) {
        report_media(says("detail"));
    } else if (says("proxy_forward")) {
        report_forwarding();
    } else if (const auto mask = relay::text_after(command, "trace=")) {
        set_trace_mask(number_in_any_base(*mask));
    } else if (says("reset_stat")) {
        reset_statistics();
    }
    return 0;
}

size_t read_prxinfo(char* buffer, size_t size) {
    const kernel::PacketLock lock;
    return take_report({buffer, size});
}

size_t read_prxtrace(char* buffer, size_t size) {
    const kernel::PacketLock lock;
    return take_trace({buffer, size});
}

// Reports and traces hold no secret, so a management program on the board may read them without being root.
constexpr gwk_proc_operations kInfoOperations{.write = write_prxinfo, .take = read_prxinfo};
constexpr gwk_proc_operations kTraceOperations{.take = read_prxtrace};

}  // namespace

bool proc_create_file() {
    if (gwk_create_proc_file(kInfoFile, &kInfoOperations) != 0) return false;
    if (gwk_create_proc_file(kTraceFile, &kTraceOperations) == 0) return true;
    gwk_remove_proc_file(kInfoFile);
    return false;
}

void proc_remove_file() {
    gwk_remove_proc_file(kInfoFile);
    gwk_remove_proc_file(kTraceFile);
}

}  // namespace gw::proxy
