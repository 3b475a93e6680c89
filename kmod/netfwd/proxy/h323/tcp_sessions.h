// The TCP connections of H.323 clients. One table serves all servers.
#pragma once

#include "kmod/netfwd/proxy/h323/tcp_tracker.h"
#include "kmod/netfwd/proxy/servers.h"

namespace gw::proxy {

struct prx_tcpses {
    // Q.931 connections are calls, and count as load. H.245 connections do not.
    [[nodiscard]] bool is_call() const { return client->ports.is_q931(connection.local.port); }
    [[nodiscard]] const char* kind_name() const { return is_call() ? "q931" : "h245"; }

    prx_tcpses* next = nullptr;
    uint32_t id = 0;
    relay::CalendarTime started{};
    const prx_sigsvr* server = nullptr;
    prx_tcpcli* client = nullptr;  // the local side
    TcpConnection connection{};
    bool counted_as_established = false;
    Seizure seizure;
    Seizure remote_seizure;  // when the remote side is a client too
    prx_sestmr<TcpState, prx_tcpcause_string> timer;
};

using TcpSessions = SessionTable<prx_tcpses>;

// The first H.323 server makes the table, and it lasts until the module is unloaded. False when there is no memory.
[[nodiscard]] bool make_tcp_session_table();
void free_tcp_session_table();

// This and the functions that take a server or a client may be used once there is an H.323 server.
[[nodiscard]] const TcpSessions& tcp_sessions();

// Without a local address any will do: the remote side knows only the proxy's.
[[nodiscard]] prx_tcpses* prx_tcpses_target(Endpoint remote, std::optional<uint32_t> local_address,
                                            uint16_t local_port);

// A new session, in no table yet; null when there is no memory.
[[nodiscard]] prx_tcpses* prx_tcpses_alloc(const prx_sigsvr& server, prx_tcpcli& client, Endpoint remote,
                                           uint16_t local_port);
void prx_tcpses_add(prx_tcpses* session);

// Ends the server's sessions with that local address, and gives their number.
unsigned end_tcp_sessions_at(const prx_sigsvr& server, uint32_t local_address);

// Before a client is freed: ends its sessions, and leaves nothing that refers to it.
void withdraw_from_tcp_sessions(const prx_tcpcli& client);

// Ends the server's sessions whose timer has run out, and blocks the clients that have not answered.
void prx_close_tcpses(const prx_sigsvr& server);

}  // namespace gw::proxy
