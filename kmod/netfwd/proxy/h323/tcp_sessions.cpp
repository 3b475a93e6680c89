#include "kmod/netfwd/proxy/h323/tcp_sessions.h"

#include "kmod/netfwd/relay/address_text.h"

namespace gw::proxy {
namespace {

constinit TcpSessions* _proxy_tcpunknown = nullptr;
constinit uint32_t _tcp_ses_id = 0;

// Bob Jenkins' 96-bit mix.
uint32_t hash_of(Endpoint remote, uint16_t local_port) {
    constexpr uint32_t kGoldenRatio = 0x9E3779B9;
    constexpr uint8_t kShifts[3][3] = {{13, 8, 13}, {12, 16, 5}, {3, 10, 15}};

    uint32_t a = remote.address + kGoldenRatio;
    uint32_t b = remote.port + kGoldenRatio;
    uint32_t c = local_port + (remote.address & 0xFF);
    for (const auto& shift : kShifts) {
        a = (a - b - c) ^ c >> shift[0];
        b = (b - c - a) ^ a << shift[1];
        c = (c - a - b) ^ b >> shift[2];
    }
    return c;
}

void trace_end(const prx_tcpses& session) {
    if (!trc_log(kTraceMain)) return;
    const auto trace_side = [](const char* name, Endpoint side) {
        trc_printf(kTraceMain, " s ->:   %s ip=%s, port=%d\n\r", name, relay::_inet_htoa(side.address).data(),
                   side.port);
    };
    if (session.remote_seizure.client() != nullptr) trc_printf(kTraceMain, "   ->: cli-to-cli sig\n\r");
    trace_side("local", session.connection.local);
    trace_side("remote", session.connection.remote);
}

}  // namespace

bool make_tcp_session_table() {
    if (_proxy_tcpunknown == nullptr) _proxy_tcpunknown = kernel::create<TcpSessions>();
    return _proxy_tcpunknown != nullptr;
}

// Its sessions have gone with their servers.
void free_tcp_session_table() {
    kernel::destroy(std::exchange(_proxy_tcpunknown, nullptr));
    _tcp_ses_id = 0;
}

const TcpSessions& tcp_sessions() { return *_proxy_tcpunknown; }

prx_tcpses* prx_tcpses_target(Endpoint remote, std::optional<uint32_t> local_address, uint16_t local_port) {
    if (_proxy_tcpunknown == nullptr) return nullptr;
    return _proxy_tcpunknown->bucket(hash_of(remote, local_port)).find([&](const prx_tcpses& session) {
        const Endpoint local = session.connection.local;
        return session.connection.remote == remote &&
               local == Endpoint{local_address.value_or(local.address), local_port};
    });
}

prx_tcpses* prx_tcpses_alloc(const prx_sigsvr& server, prx_tcpcli& client, Endpoint remote, uint16_t local_port) {
    auto* const session = kernel::create<prx_tcpses>();
    if (session == nullptr) return nullptr;

    const uint32_t address = client.host.endpoint.address;
    session->id = _tcp_ses_id++;
    session->started = prx_getrtc();
    session->server = &server;
    session->client = &client;
    session->connection = {.local = {address, local_port}, .remote = remote};
    return session;
}

void prx_tcpses_add(prx_tcpses* session) {
    const TcpConnection& connection = session->connection;
    const uint32_t hash = hash_of(connection.remote, connection.local.port);
    trc_printf(kTraceMain, "   ->: (%08x)alloc new session(h=%u)\n\r", connection.local.address,
               hash % TcpSessions::kBuckets);
    _proxy_tcpunknown->bucket(hash).append(session);
}

unsigned end_tcp_sessions_at(const prx_sigsvr& server, uint32_t local_address) {
    unsigned ended = 0;
    _proxy_tcpunknown->erase_if([&](const prx_tcpses& session) {
        if (session.server != &server || session.connection.local.address != local_address) return false;
        if (session.timer.running()) trc_printf(kTraceMain, " s ->:  delete a timer...\n\r");
        trc_printf(kTraceMain, " s ->: [%u], %s\n\r", ended++, session.kind_name());
        trace_end(session);
        return true;
    });
    return ended;
}

void withdraw_from_tcp_sessions(const prx_tcpcli& client) {
    _proxy_tcpunknown->erase_if([&client](prx_tcpses& session) {
        if (session.remote_seizure.client() == &client) session.remote_seizure.release();
        return session.client == &client;
    });
}

void prx_close_tcpses(const prx_sigsvr& server) {
    _proxy_tcpunknown->erase_if([&server, now = gwk_jiffies()](const prx_tcpses& session) {
        if (session.server != &server || !session.timer.expired(now)) return false;
        trc_printf(kTraceMain, "k_thrd: releasing tcp %s session...\n\r", prx_tcpcause_string(session.timer.cause()));
        trace_session_id(session.id);
        trace_end(session);
        if (session.timer.runs_for(TcpState::kBlock)) {
            prx_sigcap& capture = *session.client->capture;
            trc_printf(kTraceMain, "   ->: blocking no responded cli_ip=%08x\n\r", capture.address);
            capture.blocked = true;
        }
        return true;
    });
}

}  // namespace gw::proxy
