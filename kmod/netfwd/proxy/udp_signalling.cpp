// Whose a UDP packet is: a SIP dialog's, RAS, a registration, or none of the proxy's business.
#include "kmod/netfwd/proxy/h323/ras.h"
#include "kmod/netfwd/proxy/registration.h"
#include "kmod/netfwd/proxy/sending.h"
#include "kmod/netfwd/proxy/sip/dialogs.h"
#include "kmod/netfwd/relay/hooks.h"

namespace gw::proxy {
namespace {

enum Refusal : int {
    kClientMessageIncomplete = -1,
    kClientSessionUnknown = -2,
    kClientUnknown = -3,
    kServerMessageIncomplete = -4,
    kServerSessionUnknown = -5,
    kStopped = -99,
    kUnrelated = -100,
};

// What a SIP server's half of the proxy makes of a packet.
struct Outcome {
    prx_sipcli* client = nullptr;  // the message belongs to a session, and is this client's or for it
    std::optional<int> result{};   // otherwise: the result between two ports 5060; none if the packet is spent

    [[nodiscard]] bool open() const { return client == nullptr && !result; }
};

bool between_sip_ports(const nf_ifh& packet) {
    return packet.source.port == kSipPort && packet.destination.port == kSipPort;
}

void trace_packet(const char* sender, const nf_ifh& packet) {
    trc_printf(kTraceMain, "%s: (len=%zu), prot=%d, %08x-%d -> %08x-%d\n\r", sender, packet.payload().size(),
               packet.protocol, packet.source.address, packet.source.port, packet.destination.address,
               packet.destination.port);
}

void trace_time(const char* opening, char closing) {
    if (!trc_log(kTraceDetail)) return;
    const gwk_timeval now = gwk_time_of_day();
    trc_printf(kTraceDetail, "%s-%u:%u%c\n\r", opening, now.seconds, now.microseconds, closing);
}

bool register_with(prx_sigsvr& server, const nf_ifh& packet) {
    return proxy_sipcli_reg(packet, server) || (between_sip_ports(packet) && proxy_tcpcli_reg(packet));
}

Outcome to_sip_server(const nf_ifh& packet, prx_sigsvr& server) {
    trace_packet("sip_cli", packet);
    const SipMessage message = _sip_scan_code(message_of(packet));
    prx_sipcli* const client = prx_sipcli_target(server, packet.source);
    if (client == nullptr) {
        if (message.has_any_dialog_part()) return {.result = kClientUnknown};
        return register_with(server, packet) ? Outcome{.result = kAccept} : Outcome{};
    }

    if (trc_log(kTraceMain)) {
        trc_printf(kTraceMain, "   ->: line=%u, name=%s\n\r", message.code, _sip_string_req(message.code).data());
    }
    if (message.has_all_dialog_parts()) {
        return track_client_message(server, *client, message) ? Outcome{client}
                                                              : Outcome{.result = kClientSessionUnknown};
    }
    trc_printf(kTraceMain, "   ->: check client registry1...\n\r");
    if (register_with(server, packet)) return {};

    trc_printf(kTraceMain, "   ->: no tag, _cid->len=%zu, _ftag->len=%zu, _cseq->method=%u\n\r", message.call_id.size(),
               message.from_tag.size(), message.cseq.method);
    return {.result = kClientMessageIncomplete};
}

Outcome from_sip_server(const nf_ifh& packet, prx_sigsvr& server) {
    trace_packet("sip_svr", packet);
    if (trc_log(kTraceMain)) {
        trc_printf(kTraceMain, "sip_svr: dev=%08x, hooknum=%d(%s)\n\r", gwk_netdev_index(packet.device),
                   raw(packet.hook), packet.hook == relay::Origin::kPreRouting ? "pre" : "post");
    }
    const SipMessage message = _sip_scan_code(message_of(packet));
    if (!message.has_all_dialog_parts()) return {.result = kServerMessageIncomplete};

    prx_sipcli* const client = track_server_message(server, message);
    if (client == nullptr) return {.result = kServerSessionUnknown};
    trc_printf(kTraceMain, "   ->: fwd, %08x-%d -> %08x-%d\n\r", packet.source.address, packet.source.port,
               client->host.endpoint.address, client->host.endpoint.port);
    return {client};
}

// The server sees the proxy's address with the client's port; the client sees the server as it is.
int prx_fwd_sigudp(nf_ifh& packet, prx_sigsvr& server, prx_sipcli& client, Toward toward) {
    if (is_own_address(client.host.endpoint.address)) return kAccept;

    const Host& own = _proxy_sighd.own;
    if (toward == Toward::kRemote) {
        server.host.mac = send_on(packet, own.at_port(client.host.endpoint.port), server.host);
    } else {
        client.host.mac = send_on(packet, {server.host.endpoint, own.mac}, client.host);
    }
    return kTaken;
}

// Between two ports 5060 the proxy also swallows what it has no use for.
int finish_untracked(nf_ifh& packet, std::optional<int> result) {
    if (!between_sip_ports(packet)) return kUnrelated;
    const bool registered = proxy_medcli_reg(packet) || prx_open_hwaddr(packet) || proxy_tcpcli_reg(packet);
    return registered || !result ? consume(packet) : *result;
}

int dispatch(nf_ifh& packet) {
    Outcome outcome;
    if (prx_sigsvr* const server = server_at(kProtocolUdp, packet.destination)) {
        if (server->kind == ServerKind::kH323) return proxy_sigin_ras(packet, *server, Toward::kRemote);
        outcome = to_sip_server(packet, *server);
        if (outcome.client != nullptr) return prx_fwd_sigudp(packet, *server, *outcome.client, Toward::kRemote);
    }
    if (prx_sigsvr* const server = outcome.open() ? server_at(kProtocolUdp, packet.source) : nullptr) {
        if (server->kind == ServerKind::kH323) return proxy_sigin_ras(packet, *server, Toward::kLocal);
        outcome = from_sip_server(packet, *server);
        if (outcome.client != nullptr) return prx_fwd_sigudp(packet, *server, *outcome.client, Toward::kLocal);
    }
    return finish_untracked(packet, outcome.result);
}

}  // namespace

int proxy_signal_udp(nf_ifh& packet) {
    if (!_proxy_sighd.running) return kStopped;

    trace_time("<st", '>');
    const int result = dispatch(packet);
    trace_time("[et", ']');
    return result;
}

}  // namespace gw::proxy
