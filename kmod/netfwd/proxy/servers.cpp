#include "kmod/netfwd/proxy/servers.h"

#include "kmod/netfwd/proxy/h323/tcp_sessions.h"

namespace gw::proxy {
namespace {

void free_if_unused(prx_sigcap* capture) {
    bool used = false;
    for (const prx_sigsvr& server : _proxy_sighd.servers) {
        server.for_each_client([&](const Client& client) { used |= client.capture == capture; });
    }
    if (!used) prx_sigcap_del(capture);
}

}  // namespace

prx_sigsvr::~prx_sigsvr() {
    prx_sipses_release(sessions);
    for (const prx_tcpcli& client : h323_clients) withdraw_from_tcp_sessions(client);
    prx_sipcli_release(*this);
    prx_tcpcli_release(*this);
}

void prx_sigsvr_add(prx_sigsvr* server) { _proxy_sighd.servers.append(server); }

prx_sigsvr* prx_sigsvr_del(prx_sigsvr* server) { return _proxy_sighd.servers.unlink(server) ? server : nullptr; }

void prx_sigsvr_release() { _proxy_sighd.servers.clear(); }

prx_sigsvr* server_at(uint8_t protocol, Endpoint endpoint) {
    return _proxy_sighd.servers.find(
        [&](const prx_sigsvr& server) { return server.protocol == protocol && server.host.endpoint == endpoint; });
}

prx_sigsvr* prx_sigsvr_target(uint8_t protocol, Endpoint endpoint, std::optional<ServerKind> kind) {
    return _proxy_sighd.servers.find([&](const prx_sigsvr& server) {
        return server.protocol == protocol && (!kind || server.kind == *kind) &&
               matches_or_any(endpoint.address, server.host.endpoint.address) &&
               matches_or_any(endpoint.port, server.host.endpoint.port);
    });
}

prx_sipcli* prx_sipcli_target(const prx_sigsvr& server, Endpoint endpoint) {
    return server.sip_clients.find([endpoint](const prx_sipcli& client) { return client.host.endpoint == endpoint; });
}

void prx_sipcli_sort(prx_sigsvr& server) { sort_clients(server.sip_clients); }

void prx_tcpcli_sort(prx_sigsvr& server) { sort_clients(server.h323_clients); }

prx_sipcli* prx_sipcli_add(prx_sigsvr& server, const Host& host, const ClientTerms& terms) {
    prx_sipcli* const client = append_client(server.sip_clients, host, terms);
    if (client != nullptr) prx_sipcli_sort(server);
    return client;
}

prx_tcpcli* prx_tcpcli_add(prx_sigsvr& server, const Host& host, const ClientTerms& terms, const H323Ports& ports) {
    prx_tcpcli* const client = append_client(server.h323_clients, host.at_port(ports.signalling), terms);
    if (client == nullptr) return nullptr;
    client->ports = client->capture->ports = ports;
    prx_tcpcli_sort(server);
    return client;
}

void prx_sipcli_del(prx_sigsvr& server, prx_sipcli& client) {
    end_sessions_of_master(server.sessions, client);
    server.sessions.for_each([&client](prx_sipses& session) {
        if (session.slave.client == &client) session.slave.vacate();
    });
    prx_sigcap* const capture = client.capture;
    server.sip_clients.erase(&client);
    free_if_unused(capture);
}

void prx_tcpcli_del(prx_sigsvr& server, prx_tcpcli& client) {
    withdraw_from_tcp_sessions(client);
    prx_sigcap* const capture = client.capture;
    server.h323_clients.erase(&client);
    free_if_unused(capture);
}

void prx_sipcli_release(prx_sigsvr& server) { server.sip_clients.clear(); }

void prx_tcpcli_release(prx_sigsvr& server) { server.h323_clients.clear(); }

}  // namespace gw::proxy
