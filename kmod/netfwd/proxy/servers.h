// The signalling proxy's servers, each with its clients.
//
// Everything in the proxy, like all of the module's state, is used under the packet lock.
#pragma once

#include "kmod/netfwd/proxy/sip/sessions.h"

namespace gw::proxy {

inline constexpr uint16_t kSipPort = 5060;

struct prx_tcpcli : Client {
    prx_tcpcli* next = nullptr;
    H323Ports ports{};
    uint16_t ras_port = 0;  // that of its first RAS packet
};

enum class ServerKind : uint8_t { kSip, kH323 };

struct prx_sigsvr {
    prx_sigsvr() = default;
    prx_sigsvr(const prx_sigsvr&) = delete;
    prx_sigsvr& operator=(const prx_sigsvr&) = delete;
    // Ends its sessions and frees its clients. Their capture entries stay.
    ~prx_sigsvr();

    template <typename Action>
    void for_each_client(Action action) const {
        for (prx_sipcli& client : sip_clients) action(client);
        for (prx_tcpcli& client : h323_clients) action(client);
    }

    prx_sigsvr* next = nullptr;
    ServerKind kind = ServerKind::kSip;
    bool first_fit = false;
    uint8_t protocol = 0;  // apart from the kind: H.323 has one server for TCP, and another for RAS
    Host host{};

    // Only the list of its own kind is ever filled.
    List<prx_sipcli> sip_clients;
    List<prx_tcpcli> h323_clients;

    SipSessions sessions;
    SipStatistics statistics;  // of the messages that it has sent
};

struct SignallingHead {
    bool running = false;
    Host own{};
    List<prx_sigsvr> servers;
};

inline constinit SignallingHead _proxy_sighd;

// Appends a new server.
void prx_sigsvr_add(prx_sigsvr* server);

// Hands the server back to the caller; null when it is not in the list.
[[nodiscard]] prx_sigsvr* prx_sigsvr_del(prx_sigsvr* server);

// Frees every server.
void prx_sigsvr_release();

[[nodiscard]] inline bool is_own_address(uint32_t address) { return address == _proxy_sighd.own.endpoint.address; }

// For packets: the server at exactly that place.
[[nodiscard]] prx_sigsvr* server_at(uint8_t protocol, Endpoint endpoint);

// For commands: the first server that matches, with 0 for any address or port.
[[nodiscard]] prx_sigsvr* prx_sigsvr_target(uint8_t protocol, Endpoint endpoint,
                                            std::optional<ServerKind> kind = std::nullopt);

[[nodiscard]] prx_sipcli* prx_sipcli_target(const prx_sigsvr& server, Endpoint endpoint);

// The client that gets a new session of the server. Null only when the server has no clients.
[[nodiscard]] inline prx_sipcli* prx_sipcli_poll(const prx_sigsvr& server) {
    return choose_client(server.sip_clients, server.first_fit);
}
[[nodiscard]] inline prx_tcpcli* prx_tcpcli_poll(const prx_sigsvr& server) {
    return choose_client(server.h323_clients, server.first_fit);
}

// These keep the clients in the order of Client::order.
void prx_sipcli_sort(prx_sigsvr& server);
void prx_tcpcli_sort(prx_sigsvr& server);

// Null, with nothing changed, when there is no memory.
[[nodiscard]] prx_sipcli* prx_sipcli_add(prx_sigsvr& server, const Host& host, const ClientTerms& terms);
[[nodiscard]] prx_tcpcli* prx_tcpcli_add(prx_sigsvr& server, const Host& host, const ClientTerms& terms,
                                         const H323Ports& ports);

// These end the client's sessions and free it, and its capture entry too if no other client has the address.
void prx_sipcli_del(prx_sigsvr& server, prx_sipcli& client);
void prx_tcpcli_del(prx_sigsvr& server, prx_tcpcli& client);

// These free all of the server's clients of that kind, and leave their sessions and capture entries.
void prx_sipcli_release(prx_sigsvr& server);
void prx_tcpcli_release(prx_sigsvr& server);

}  // namespace gw::proxy
