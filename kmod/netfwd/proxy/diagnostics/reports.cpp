#include "kmod/netfwd/proxy/diagnostics/reports.h"

#include "kmod/netfwd/proxy/diagnostics/text_queue.h"
#include "kmod/netfwd/proxy/h323/tcp_sessions.h"
#include "kmod/netfwd/proxy/media/media_clients.h"
#include "kmod/netfwd/proxy/signal_forward.h"
#include "kmod/netfwd/relay/address_text.h"

namespace gw::proxy {
namespace {

using relay::_inet_htoa;
using relay::calendar_text;
using relay::mac_text;

constinit TextQueue _line_hd_info;

GWK_PRINTF(1, 2) void info_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    _line_hd_info.append(format, arguments);
    va_end(arguments);
}

void print_mac(const Host& host) { info_printf("     mac=%s\n\r", mac_text(host.mac.bytes).data()); }

// ---- Clients

struct Totals {
    uint32_t serviced = 0;
    uint32_t answered = 0;

    void add(uint32_t more_serviced, uint32_t more_answered) {
        serviced += more_serviced;
        answered += more_answered;
    }

    // A re-INVITE is answered too, so there may be more answers than sessions.
    void print(const char* title) const {
        if (serviced == 0 && answered == 0) return;
        info_printf("%s serviced=%u, answered=%u, no answered=%u\n\r", title, serviced, answered,
                    serviced > answered ? serviced - answered : 0);
    }
};

void print_counts(const SipStatistics& statistics, LineCode code) {
    const uint32_t sent = statistics.sent[code];
    const uint32_t retransmitted = statistics.retransmitted[code];
    if (sent == 0 && retransmitted == 0) return;

    const auto known_name = _sip_string_req(code);
    const char* const name = code == 0 ? "unknown" : known_name.data();
    if (sent != 0) info_printf("        sent %s=%u\n\r", name, sent);
    if (retransmitted != 0) info_printf("        retrans %s=%u\n\r", name, retransmitted);
}

void sip_stat_print(const SipStatistics& statistics) {
    for (LineCode method = kAck; method <= kUpdate; ++method) print_counts(statistics, method);
    for (LineCode status = kFirstStatus; status <= kLastStatus; ++status) print_counts(statistics, status);
    print_counts(statistics, 0);
}

void print_client(const Client& client, unsigned index) {
    if (index == 0) info_printf("  [clients info]\n\r");
    info_printf("    (client %u)\n\r", index);
    info_printf("     ip=%s, port=%d, dir=%s, order=%d\n\r", _inet_htoa(client.host.endpoint.address).data(),
                client.host.endpoint.port, direction_name(client.direction), client.order);
    print_mac(client.host);
    info_printf("     max_ch=%d, act_ch=%u, peak_ch=%u, %s, serviced=%u, answered=%u\n\r", client.capture->max_sessions,
                client.load.busy, client.load.peak, client.capture->blocked ? "BLOCKED" : "RUN", client.load.serviced,
                client.answered);
}

void print_clients(const prx_sigsvr& server, bool detail) {
    unsigned index = 0;
    for (const prx_sipcli& client : server.sip_clients) {
        print_client(client, index++);
        if (detail) sip_stat_print(client.statistics);
    }
    for (const prx_tcpcli& client : server.h323_clients) {
        print_client(client, index++);
        const H323Ports& ports = client.ports;
        info_printf("     port: q931(%d..%d), h245(%d..%d), ras(%d..%d)\n\r", ports.q931.first, ports.q931.last,
                    ports.h245.first, ports.h245.last, ports.ras.first, ports.ras.last);
    }
}

// ---- Sessions

void print_party(Endpoint party) {
    info_printf("      ip=%s, port=%d\n\r", _inet_htoa(party.address).data(), party.port);
}

void print_messages(const char* title, const Messages& messages) {
    if (!messages.empty()) info_printf("      %s msg:\n\r", title);
    unsigned index = 0;
    for (const prx_sipreq& message : messages) {
        info_printf("         (%u) %s(%u), number=%u, method=%s\n\r", index++, _sip_string_req(message.code).data(),
                    message.count, message.cseq.number, _sip_string_req(message.cseq.method).data());
    }
}

void print_session(const prx_sipses& session, unsigned index) {
    if (index == 0) info_printf("  [session info]\n\r");
    info_printf("    (session %u)\n\r", index);
    info_printf("       t_start:  %s\n\r", calendar_text(session.started).data());
    info_printf("      t_current: %s\n\r", calendar_text(prx_getrtc()).data());
    print_party(session.master.client->host.endpoint);
    if (session.slave.client != nullptr) print_party(session.slave.client->host.endpoint);
    info_printf("      ses_id=%u\n\r", session.id);
    info_printf("      cid=%s\n\r", session.call_id.c_str());
    info_printf("      ftag=%s\n\r", session.from_tag.c_str());
    if (!session.to_tag.empty()) info_printf("      ttag=%s\n\r", session.to_tag.c_str());
    if (session.timer.running()) {
        info_printf("      tmr duration=%u, cause=%s\n\r", session.timer.duration(),
                    prx_cause_string(session.timer.cause()));
    } else {
        info_printf("      tmr=NULL\n\r");
    }
    print_messages("ms sent", session.master.sent);
    print_messages("ms rcvd", session.master.received);
    print_messages("sl sent", session.slave.sent);
    print_messages("sl rcvd", session.slave.received);
}

void print_session(const prx_tcpses& session, unsigned index) {
    const TcpTracker& local = session.connection.local_side;
    const TcpTracker& remote = session.connection.remote_side;
    info_printf("    (session %u, %s)\n\r", index, session.kind_name());
    info_printf("      t_start:   %s\n\r", calendar_text(session.started).data());
    print_party(session.connection.local);
    print_party(session.connection.remote);
    info_printf("      ses_id=%u\n\r", session.id);
    info_printf("      l_st=%s\n\r", prx_tcpcause_string(local.state));
    info_printf("      r_st=%s\n\r", prx_tcpcause_string(remote.state));
    info_printf("      l_tflag=%08x   r_tflag=%08x\n\r", local.flags, remote.flags);
    info_printf("      l_synseq=%08x  r_synseq=%08x\n\r", local.syn_end, remote.syn_end);
    info_printf("      l_lastseq=%08x r_lastseq=%08x\n\r", local.last_sequence, remote.last_sequence);
    info_printf("      r_lastack=%08x l_lastack=%08x\n\r", remote.last_acknowledgement, local.last_acknowledgement);
}

// Each H.323 server shows the whole of the table that they share.
void print_details(const prx_sigsvr& server) {
    unsigned index = 0;
    const auto print = [&index](const auto& session) { print_session(session, index++); };
    if (server.kind == ServerKind::kH323) return tcp_sessions().for_each(print);

    sip_stat_print(server.statistics);
    server.sessions.for_each(print);
}

Totals print_server(const prx_sigsvr& server, unsigned index, bool detail) {
    info_printf("-------------------------------------------------\n\r");
    info_printf("[%u] signal server info\n\r", index);
    info_printf("  type=%s, ip=%s, port=%d, seize=%s\n\r", server.kind == ServerKind::kH323 ? "h323" : "sip",
                _inet_htoa(server.host.endpoint.address).data(), server.host.endpoint.port,
                server.first_fit ? "FF" : "RR");
    print_mac(server.host);
    print_clients(server, detail);

    Totals totals;
    server.for_each_client([&totals](const Client& client) { totals.add(client.load.serviced, client.answered); });
    totals.print("  []sub");
    if (detail) print_details(server);
    return totals;
}

void print_port_counters(const prx_medcli& client, bool detail) {
    PortCounters sum{};
    unsigned port = client.ports.first;
    for (const PortCounters& counters : client.counters) {
        if (detail && (counters.rx != 0 || counters.tx != 0)) {
            info_printf("  port(%u), rx=%u, tx=%u\n\r", port, counters.rx, counters.tx);
        }
        sum = {sum.rx + counters.rx, sum.tx + counters.tx};
        ++port;
    }
    if (!detail) info_printf("  t_rx=%u, t_tx=%u\n\r", sum.rx, sum.tx);
}

}  // namespace

void report_signalling(bool detail) {
    Totals totals;
    unsigned index = 0;
    for (const prx_sigsvr& server : _proxy_sighd.servers) {
        const Totals of_server = print_server(server, index++, detail);
        totals.add(of_server.serviced, of_server.answered);
    }
    totals.print("[]total");
}

void report_media(bool detail) {
    unsigned index = 0;
    for (const prx_medcli& client : _proxy_medhd.clients) {
        info_printf("[%u] media client info\n\r", index++);
        info_printf("  ip=%s, start_port=%d, end_port=%d\n\r", _inet_htoa(client.host.endpoint.address).data(),
                    client.ports.first, client.ports.last);
        print_mac(client.host);
        print_port_counters(client, detail);
    }
}

void report_forwarding() {
    info_printf("%s", _proxy_sigfwd.empty() ? "[] no signal forward info!\n\r" : "[] signal forward info\n\r");
    for (const prx_sigfwd& entry : _proxy_sigfwd) {
        info_printf("  prot=%s, ip=%s, start_port=%d, end_port=%d -> %s\n\r",
                    entry.protocol == kProtocolTcp ? "tcp" : "udp", _inet_htoa(entry.address).data(), entry.ports.first,
                    entry.ports.last, mac_text(entry.mac).data());
    }
}

size_t take_report(std::span<char> out) { return _line_hd_info.take(out); }

void discard_reports() { _line_hd_info.clear(); }

}  // namespace gw::proxy
