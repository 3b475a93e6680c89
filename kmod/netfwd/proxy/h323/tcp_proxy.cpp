// Q.931 and H.245 connections. The remote side talks to the proxy's address; the client sees the remote side as it is.
#include "kmod/netfwd/proxy/h323/tcp_sessions.h"
#include "kmod/netfwd/proxy/sending.h"
#include "kmod/netfwd/relay/hooks.h"

namespace gw::proxy {
namespace {

enum Refusal : int {
    kNoSession = -96,
    kNoMemoryForRemote = -97,
    kNoMemoryForClient = -98,
    kStopped = -99,
};

// For a session of which no handshake is seen.
constexpr uint32_t kStrayTicks = 2000;

struct Member {
    const prx_sigsvr* server = nullptr;
    prx_tcpcli* client = nullptr;

    explicit operator bool() const { return client != nullptr; }
};

void trace_lookup(const char* side, const char* finding, int way, const nf_ifh& packet) {
    trc_printf(kTraceDetail, "tcp_%s: %s%d, %08x-%d -> %08x-%d\n\r", side, finding, way, packet.source.address,
               packet.source.port, packet.destination.address, packet.destination.port);
}

const char* new_session_kind(const prx_tcpcli& client, uint16_t port) {
    return client.ports.is_q931(port) ? "new sig" : "new fwd";
}

// ---- Clients

Member client_at(const prx_sigsvr& server, Endpoint endpoint) {
    return {&server, server.h323_clients.find([endpoint](const prx_tcpcli& client) {
                return client.host.endpoint.address == endpoint.address && client.ports.is_tcp(endpoint.port);
            })};
}

Member client_of_any_server(Endpoint endpoint) {
    for (const prx_sigsvr& server : _proxy_sighd.servers) {
        if (const Member member = client_at(server, endpoint)) return member;
    }
    return {};
}

// A call goes to whichever client has room. An H.245 connection belongs to a call, and so to the owner of its port.
Member called_client(const prx_sigsvr& server, const nf_ifh& packet, int way) {
    const uint16_t port = packet.destination.port;
    prx_tcpcli* const owner =
        server.h323_clients.find([port](const prx_tcpcli& client) { return client.ports.is_tcp(port); });
    if (owner == nullptr) return {};

    trace_lookup("rem", new_session_kind(*owner, port), way, packet);
    return {&server, owner->ports.is_q931(port) ? prx_tcpcli_poll(server) : owner};
}

// The sender's own clients come first, if it is a server.
Member called_client(const nf_ifh& packet) {
    const prx_sigsvr* const sender = _proxy_sighd.servers.find([&packet](const prx_sigsvr& server) {
        return server.protocol == kProtocolTcp && server.host.endpoint.address == packet.source.address;
    });
    if (const Member member = sender != nullptr ? called_client(*sender, packet, 1) : Member{}) return member;

    for (const prx_sigsvr& server : _proxy_sighd.servers) {
        if (const Member member = called_client(server, packet, 2)) return member;
    }
    return {};
}

// The destination's own clients come first, if it is a server.
Member calling_client(const nf_ifh& packet) {
    const prx_sigsvr* const called = server_at(kProtocolTcp, packet.destination);
    if (const Member member = called != nullptr ? client_at(*called, packet.source) : Member{}) {
        trace_lookup("cli", "new sig", 1, packet);
        return member;
    }
    const Member member = client_of_any_server(packet.source);
    if (member) trace_lookup("cli", new_session_kind(*member.client, packet.source.port), 2, packet);
    return member;
}

prx_tcpcli* client_at_remote_side(const prx_tcpses& session) {
    prx_tcpcli* const client = client_of_any_server(session.connection.remote).client;
    if (client != nullptr) trc_printf(kTraceMain, "   ->: cli-to-cli sig\n\r");
    return client;
}

// ---- A session's life

void count_as_established(prx_tcpses& session) {
    if (!session.is_call() || session.counted_as_established) return;
    session.counted_as_established = true;
    ++session.client->answered;
    if (prx_tcpcli* const remote = client_at_remote_side(session)) ++remote->answered;
}

void note_sign_of_life(prx_tcpses& session) {
    prx_sigcap& capture = *session.client->capture;
    if (capture.blocked) trc_printf(kTraceMain, "   ->: unblocking cli_ip=%08x\n\r", capture.address);
    capture.blocked = false;

    if (!session.timer.runs_for(TcpState::kBlock)) return;
    trc_printf(kTraceSessions, "   ->: delete tmr(block)\n\r");
    // The segment need not be the answer, and the session must end even so.
    session.timer.set(kStrayTicks, TcpState::kNone);
}

void enter(prx_tcpses& session, TcpState state) {
    const TcpConnection& connection = session.connection;
    switch (state) {
        case TcpState::kNone: return;
        case TcpState::kSynRemote:
            if (connection.opened_by_remote && !connection.local_side.has_taken_part()) state = TcpState::kBlock;
            break;
        case TcpState::kEstablishedLocal:
        case TcpState::kEstablishedRemote: count_as_established(session); break;
        case TcpState::kFinished:
        case TcpState::kReset: session.counted_as_established = false; break;
        default: break;
    }
    const uint32_t ticks = prx_tcptmr_duration(state);
    ticks != 0 ? session.timer.set(ticks, state) : session.timer.stop();
}

void prx_fwd_sigtcp(const nf_ifh& packet, const prx_tcpses& session, Toward toward) {
    const TcpConnection& connection = session.connection;
    if (toward == Toward::kRemote) {
        send_copy(packet, _proxy_sighd.own.at_port(connection.local.port).endpoint, {connection.remote});
    } else {
        send_copy(packet, connection.remote, {connection.local, session.client->host.mac});
    }
}

int relay_segment(nf_ifh& packet, prx_tcpses& session, Toward toward) {
    const TcpState state = prx_tcp_flag(packet, session.connection);
    if (state != TcpState::kDataLocal && state != TcpState::kDataRemote) {
        trc_printf(kTraceMain, "     ->: tcp state=%s\n\r", prx_tcpcause_string(state));
    }
    if (toward == Toward::kRemote) note_sign_of_life(session);
    enter(session, state);

    const uint32_t local = session.connection.local.address;
    const uint32_t remote = session.connection.remote.address;
    if (is_own_address(local) || is_own_address(remote)) return kAccept;
    if (local != remote) prx_fwd_sigtcp(packet, session, toward);
    return consume(packet);
}

int open_session(nf_ifh& packet, Member member, Toward toward) {
    if (!member) return kNoSession;
    const bool by_remote = toward == Toward::kLocal;
    prx_tcpses* const session =
        by_remote ? prx_tcpses_alloc(*member.server, *member.client, packet.source, packet.destination.port)
                  : prx_tcpses_alloc(*member.server, *member.client, packet.destination, packet.source.port);
    if (session == nullptr) return by_remote ? kNoMemoryForRemote : kNoMemoryForClient;
    prx_tcpses_add(session);

    session->connection.opened_by_remote = by_remote;
    if (session->is_call()) {
        session->seizure.seize(*member.client);
        if (prx_tcpcli* const remote = client_at_remote_side(*session)) session->remote_seizure.seize(*remote);
    }
    const int result = relay_segment(packet, *session, toward);
    if (!session->timer.running()) session->timer.set(kStrayTicks, TcpState::kNone);
    return result;
}

// ---- Whose segment it is

int from_client(nf_ifh& packet) {
    const Endpoint source = packet.source;
    const Endpoint destination = packet.destination;
    if (prx_tcpses* const session = prx_tcpses_target(destination, source.address, source.port)) {
        trace_lookup("cli", "exist ses", 1, packet);
        return relay_segment(packet, *session, Toward::kRemote);
    }
    // It may be the remote side of another client's session.
    if (prx_tcpses* const session = prx_tcpses_target(source, destination.address, destination.port)) {
        trace_lookup("cli", "exist ses", 2, packet);
        return relay_segment(packet, *session, Toward::kLocal);
    }
    return open_session(packet, calling_client(packet), Toward::kRemote);
}

int from_remote(nf_ifh& packet) {
    if (prx_tcpses* const session = prx_tcpses_target(packet.source, std::nullopt, packet.destination.port)) {
        trace_lookup("rem", "exist ses", 1, packet);
        return relay_segment(packet, *session, Toward::kLocal);
    }
    return open_session(packet, called_client(packet), Toward::kLocal);
}

}  // namespace

int proxy_signal_tcp(nf_ifh& packet) {
    if (!_proxy_sighd.running) return kStopped;

    // What the board sends to itself is tracked once, when it comes in again.
    const bool to_proxy = is_own_address(packet.destination.address);
    if (to_proxy && is_own_address(packet.source.address) && packet.hook == relay::Origin::kPostRouting) return kAccept;

    const prx_sigcap* const capture = prx_sigcap_target(packet.source.address);
    if (capture != nullptr && cap_sig_capport(*capture, packet.source.port)) return from_client(packet);
    return to_proxy && cap_sig_port(packet.destination.port) ? from_remote(packet) : kNoSession;
}

}  // namespace gw::proxy
