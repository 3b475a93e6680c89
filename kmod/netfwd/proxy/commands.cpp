// Commands 50 to 99 of /dev/netfwdc. The records are in common/abi/netfwd_proxy.h.
#include "kmod/netfwd/proxy/h323/tcp_sessions.h"
#include "kmod/netfwd/proxy/lifecycle.h"
#include "kmod/netfwd/proxy/media/hardware_cache.h"
#include "kmod/netfwd/proxy/media/media_clients.h"
#include "kmod/netfwd/proxy/signal_forward.h"
#include "kmod/netfwd/relay/control_device.h"
#include "kmod/netfwd/relay/hooks.h"

namespace gw::proxy {
namespace {

using namespace abi;
using relay::endpoint_of;

// ---- The signalling proxy

int control_signalling(const prx_signal_req& request) {
    const bool start = request.operation == kProxyStart;
    if (start == _proxy_sighd.running) return kSignalWrongState;
    start ? start_signalling_proxy(host_of(request.own)) : stop_signalling_proxy();
    return 0;
}

int add_server(const prx_sigsvr_req& request) {
    const bool h323 = (request.flags & kServerH323) != 0;
    auto* const server = kernel::create<prx_sigsvr>();
    if (server == nullptr || (h323 && !make_tcp_session_table())) {
        kernel::destroy(server);
        return kSignalNoMemory;
    }
    server->kind = h323 ? ServerKind::kH323 : ServerKind::kSip;
    server->first_fit = (request.flags & kServerFirstFit) != 0;
    server->protocol = request.type;
    server->host = host_of(request.server);
    prx_sigsvr_add(server);
    return 0;
}

int change_servers(const prx_sigsvr_req& request) {
    if (!_proxy_sighd.running) return kSignalWrongState;
    prx_sigsvr* const server = prx_sigsvr_target(request.type, endpoint_of(request.server));
    if (request.operation == kProxyAdd) return server != nullptr ? kServerExists : add_server(request);
    if (prx_sigsvr_del(server) == nullptr) return kServerNotFound;
    kernel::destroy(server);
    return 0;
}

ClientTerms terms_of(const prx_sipcli_req& request) {
    const bool one_way = request.direction == ClientDirection::kRx || request.direction == ClientDirection::kTx;
    return {one_way ? request.direction : ClientDirection::kTxRx, request.order < 0 ? kNoOrder : request.order,
            request.max_sessions};
}

int change_sip_clients(const prx_sipcli_req& request) {
    if (!_proxy_sighd.running) return kSignalWrongState;
    prx_sigsvr* const server = prx_sigsvr_target(request.server_type, endpoint_of(request.server), ServerKind::kSip);
    if (server == nullptr) return kServerNotFound;

    prx_sipcli* const client = prx_sipcli_target(*server, endpoint_of(request.client));
    if (request.operation == kProxyAdd) {
        if (client != nullptr) return kClientExists;
        return prx_sipcli_add(*server, host_of(request.client), terms_of(request)) != nullptr ? 0 : kSignalNoMemory;
    }
    if (client == nullptr) return kClientNotFound;
    prx_sipcli_del(*server, *client);
    return 0;
}

prx_tcpcli* prx_tcpcli_target(const prx_sigsvr& server, Endpoint wanted) {
    return server.h323_clients.find([wanted](const prx_tcpcli& client) {
        return matches_or_any(wanted.address, client.host.endpoint.address) &&
               (wanted.port == 0 || client.ports.is_tcp(wanted.port));
    });
}

int change_h323_clients(const prx_tcpcli_req& request) {
    if (!_proxy_sighd.running) return kSignalWrongState;
    const prx_sipcli_req& common = request.common;
    prx_sigsvr* const server = prx_sigsvr_target(common.server_type, endpoint_of(common.server), ServerKind::kH323);
    if (server == nullptr) return kServerNotFound;

    prx_tcpcli* const client = prx_tcpcli_target(*server, endpoint_of(common.client));
    if (common.operation == kProxyAdd) {
        if (client != nullptr) return kClientExists;
        const H323Ports ports{common.client.port, request.q931, request.h245, request.ras};
        return prx_tcpcli_add(*server, host_of(common.client), terms_of(common), ports) != nullptr ? 0
                                                                                                   : kSignalNoMemory;
    }
    if (client == nullptr) return kClientNotFound;
    prx_tcpcli_del(*server, *client);
    return 0;
}

// ---- The media proxy

int control_media(const prx_media_req& request) {
    const bool start = request.operation == kProxyStart;
    if (start == _proxy_medhd.running) return kMediaWrongState;
    start ? start_media_proxy(host_of(request.own), host_of(request.second)) : stop_media_proxy();
    return 0;
}

int change_media_clients(const prx_medcli_req& request) {
    if (!_proxy_medhd.running) return kMediaWrongState;
    prx_medcli* const client = prx_medcli_target(request.client.address, request.rtp.first);
    if (request.operation != kProxyAdd) {
        if (prx_medcli_del(client) == nullptr) return kMediaClientNotFound;
        kernel::destroy(client);
        return 0;
    }

    if (client != nullptr) return kMediaClientExists;
    return prx_medcli_add(host_of(request.client), request.rtp) ? 0 : kMediaNoMemory;
}

int change_hardware_cache(const prx_medhw_req& request) {
    if (!_proxy_medhd.running) return kMediaWrongState;
    const RelayAddress& host = request.host;
    switch (request.operation) {
        case kProxyAdd:
            return prx_medhw_add(host.address, host.hardware.bytes, request.lifetime, "hwaddr-ioctl") ? 0
                                                                                                      : kMediaNoMemory;
        case kProxyDelete:
            trc_printf(kTraceMain, "hwaddr-ioctl: prx_medhw_del, ip=%08x\n\r", host.address);
            return prx_medhw_del(host.address) ? 0 : kHardwareNotFound;
        default: return kHardwareBadOperation;
    }
}

// ---- The rest

// Only the two ends of a new range are checked, so it may enclose an older one, which then has the first say.
int change_forwarding(const prx_sigfwd_req& request) {
    if (request.protocol != kProtocolTcp && request.protocol != kProtocolUdp) return kForwardBadProtocol;
    prx_sigfwd* const at_first = prx_sigfwd_target(request.protocol, {request.address, request.ports.first});
    if (request.operation != kProxyAdd) {
        if (prx_sigfwd_del(at_first) == nullptr) return kForwardNotFound;
        kernel::destroy(at_first);
        return 0;
    }

    if (at_first != nullptr || prx_sigfwd_target(request.protocol, {request.address, request.ports.last}) != nullptr) {
        return kForwardOverlaps;
    }
    auto* const entry = kernel::create<prx_sigfwd>();
    if (entry == nullptr) return kSignalNoMemory;
    *entry = {nullptr, request.protocol, request.address, request.ports, request.mac};
    prx_sigfwd_add(entry);
    return 0;
}

int get_trace_count(uint32_t& count) {
    count = trc_count();
    return 0;
}

}  // namespace

int proxy_ioctl(unsigned command, uintptr_t argument) {
    using relay::run_command;
    switch (command) {
        case IOCTL_PRX_SIGNAL: return run_command(control_signalling, argument);
        case IOCTL_PRX_SIGSVR: return run_command(change_servers, argument);
        case IOCTL_PRX_SIPCLI: return run_command(change_sip_clients, argument);
        case IOCTL_PRX_MEDIA: return run_command(control_media, argument);
        case IOCTL_PRX_MEDCLI: return run_command(change_media_clients, argument);
        case IOCTL_PRX_TRCCOUNT: return relay::run_query(get_trace_count, argument);
        case IOCTL_PRX_HWADDR: return run_command(change_hardware_cache, argument);
        case IOCTL_PRX_TCPCLI: return run_command(change_h323_clients, argument);
        case IOCTL_PRX_SIGFWD: return run_command(change_forwarding, argument);
        default: return kProxyUnknownCommand;
    }
}

}  // namespace gw::proxy
