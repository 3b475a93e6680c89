#include "kmod/netfwd/proxy/sip/dialogs.h"

#include "kmod/netfwd/proxy/sip/timer_rules.h"

namespace gw::proxy {
namespace {

void trace_value(TraceMask mask, const char* name, std::string_view value) {
    trc_printf(mask, "   ->: %s=%.*s[]\n\r", name, static_cast<int>(value.size()), value.empty() ? "" : value.data());
}

void trace_message(const SipMessage& message) {
    trace_value(kTraceSessions, "cid", message.call_id);
    trace_value(kTraceDetail, "ftag", message.from_tag);
    trace_value(kTraceDetail, "ttag", message.to_tag);
    if (!trc_log(kTraceMain)) return;
    trc_printf(kTraceMain, "   ->: CSeq=%u, method=%s[]\n\r", message.cseq.number,
               _sip_string_req(message.cseq.method).data());
}

SessionSide& traced(SessionSide& side, const char* choice) {
    trc_printf(kTraceSessions, "   ->: cif=%s\n\r", choice);
    return side;
}

// A registration with the server takes none of the client's channels.
void count_session(SessionSide& side, const SipMessage& message) {
    if (message.cseq.method != kRegister) side.seizure.seize(*side.client);
}

prx_sipses* open_session(prx_sigsvr& server, const SipMessage& message, prx_sipcli& master) {
    prx_sipses* const session = prx_sipses_alloc(message, master);
    if (session == nullptr) return nullptr;
    prx_sipses_add(server.sessions, session);
    count_session(session->master, message);
    return session;
}

// False for a retransmission.
bool record(Messages& messages, const SipMessage& message, SipStatistics& statistics) {
    if (prx_sipreq* const seen = prx_sipreq_get(messages, message.code, message.cseq)) {
        ++seen->count;
        trc_printf(kTraceDetail, "   ->: increment req line(%u)...\n\r", seen->count);
        statistics.retransmitted.count(message.code);
        return false;
    }
    trc_printf(kTraceDetail, "   ->: save line...\n\r");
    if (prx_sipreq* const first = prx_sipreq_alloc(message.code, message.cseq)) prx_sipreq_add(messages, first);
    statistics.sent.count(message.code);
    return true;
}

// ---- From a client

SessionSide& sending_side(prx_sipses& session, prx_sipcli& sender, const prx_sigsvr& server, LineCode code) {
    if (session.master.client == &sender) {
        if (session.slave.client != &sender) return traced(session.master, "master");
        // It has called itself, and is taken to ask as the caller and to answer as the called.
        return is_method(code) ? traced(session.master, "master, loop") : traced(session.slave, "slave, loop");
    }
    if (session.slave.client == nullptr) {
        session.slave.client = &sender;
        const Endpoint from = sender.host.endpoint;
        trc_printf(kTraceSessions, "   ->: update slave cli\n\r");
        trc_printf(kTraceSessions, "   ->: ms_cli=%08x, sl_cli=%08x\n\r", session.master.client->host.endpoint.address,
                   from.address);
        trc_printf(kTraceSessions, "xxx_cli: %08x-%d -> %08x-%d\n\r", from.address, from.port,
                   server.host.endpoint.address, server.host.endpoint.port);
    }
    return traced(session.slave, "slave");
}

void note_sent(prx_sipses& session, SessionSide& side, prx_sipcli& sender, const SipMessage& message) {
    const bool first = record(side.sent, message, sender.statistics);
    prx_sipreq_set(session, side.sent, side.received, message);
    if (first && message.code == 200 && message.cseq.method == kInvite) ++sender.answered;
}

// ---- From the server

// A message that one side has sent is on its way to the other.
SessionSide& receiving_side(prx_sipses& session, const prx_sigsvr& server, const SipMessage& message) {
    SessionSide& master = session.master;
    SessionSide& slave = session.slave;
    const prx_sipreq* const by_master = prx_sipreq_get(master.sent, message.code, message.cseq);
    const prx_sipreq* const by_slave = prx_sipreq_get(slave.sent, message.code, message.cseq);
    if (by_master == nullptr) {
        traced(master, by_slave == nullptr ? "master, default2" : "master");
        if (const prx_sipreq* const earlier = prx_sipreq_get(master.received, message.code, message.cseq)) {
            trc_printf(kTraceSessions, "   ->: retry=%u\n\r", earlier->count);
        }
        return master;
    }

    if (slave.client == nullptr) {
        if (message.code != kInvite) return traced(master, "master, default1");
        trc_printf(kTraceSessions, "   ->: get slave about loop invite...\n\r");
        slave.client = prx_sipcli_poll(server);
        count_session(slave, message);
    }
    if (by_slave == nullptr || by_slave->count == by_master->count) return traced(slave, "slave");
    return by_master->count > by_slave->count ? traced(slave, "slave, by count") : traced(master, "master, by count");
}

prx_sipcli* note_received(prx_sipses& session, SessionSide& side, prx_sigsvr& server, const SipMessage& message) {
    const bool first = record(side.received, message, server.statistics);
    prx_sipreq_set(session, side.received, side.sent, message);
    if (first && message.code / 100 == 2 && message.cseq.method == kInvite) ++side.client->answered;
    return side.client;
}

}  // namespace

bool track_client_message(prx_sigsvr& server, prx_sipcli& sender, const SipMessage& message) {
    if (!fits_session(message)) return false;
    trace_message(message);
    if (prx_sipses* const session = prx_search_session(server.sessions, message)) {
        note_sent(*session, sending_side(*session, sender, server, message.code), sender, message);
        return true;
    }
    if (!message.to_tag.empty()) {
        trc_printf(kTraceMain, "   ->: no session with to-tag, drop packet\n\r");
        return false;
    }

    trc_printf(kTraceMain, "   ->: alloc new session\n\r");
    prx_sipses* const session = open_session(server, message, sender);
    if (session == nullptr) return false;
    note_sent(*session, traced(session->master, "master"), sender, message);
    limit_stray_session(*session);
    return true;
}

prx_sipcli* track_server_message(prx_sigsvr& server, const SipMessage& message) {
    if (!fits_session(message)) return nullptr;
    trace_message(message);
    if (prx_sipses* const session = prx_search_session(server.sessions, message)) {
        return note_received(*session, receiving_side(*session, server, message), server, message);
    }
    prx_sipcli* const client = message.to_tag.empty() ? prx_sipcli_poll(server) : nullptr;
    if (client == nullptr) return nullptr;

    trc_printf(kTraceMain, "   ->: alloc new session, ip=%08x\n\r", client->host.endpoint.address);
    prx_sipses* const session = open_session(server, message, *client);
    if (session == nullptr) return nullptr;
    note_received(*session, session->master, server, message);
    limit_stray_session(*session);
    return client;
}

}  // namespace gw::proxy
