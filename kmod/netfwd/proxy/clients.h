// What SIP and H.323 clients have in common: their place in a server's list, their load, and the choice among them.
#pragma once

#include <utility>

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

using abi::ClientDirection;

struct Load {
    uint32_t busy = 0;
    uint32_t peak = 0;
    uint32_t serviced = 0;
    uint32_t epoch = 0;  // sessions that were counted in an earlier one are no longer part of `busy`

    void forget_sessions() {
        busy = 0;
        ++epoch;
    }
};

// An H.323 client's ports. One that it does not have is given as 0.
struct H323Ports {
    uint16_t signalling = 0;  // the main Q.931 port
    PortBounds q931{};
    PortBounds h245{};
    PortBounds ras{};

    [[nodiscard]] bool is_q931(uint16_t port) const { return port != 0 && (port == signalling || q931.holds(port)); }
    [[nodiscard]] bool is_tcp(uint16_t port) const { return is_q931(port) || (port != 0 && h245.holds(port)); }
    [[nodiscard]] bool is_ras(uint16_t port) const { return port != 0 && ras.holds(port); }
};

// A capture entry: one for each client address, whichever servers its clients belong to.
struct prx_sigcap {
    prx_sigcap* next = nullptr;
    uint32_t address = 0;
    bool blocked = false;       // it has left a call unanswered, and gets no new ones until it is heard again
    uint16_t max_sessions = 0;  // a weight for the choice, and no hard limit
    Load load{};
    H323Ports ports{};  // of the H.323 client that registered last
};

[[nodiscard]] prx_sigcap* prx_sigcap_target(uint32_t address);
void prx_sigcap_add(prx_sigcap* capture);
void prx_sigcap_del(prx_sigcap* capture);
void prx_sigcap_release();

// Whether the capture entry, or any capture entry, has this TCP port.
[[nodiscard]] inline bool cap_sig_capport(const prx_sigcap& capture, uint16_t port) {
    return capture.ports.is_tcp(port);
}
[[nodiscard]] bool cap_sig_port(uint16_t port);

// What a client asks for when it joins a server.
struct ClientTerms {
    ClientDirection direction = ClientDirection::kTxRx;
    int32_t order = abi::kNoOrder;
    uint16_t max_sessions = 0;
};

struct Client {
    Host host{};
    ClientDirection direction = ClientDirection::kTxRx;
    int32_t order = abi::kNoOrder;
    prx_sigcap* capture = nullptr;  // outlives the client
    Load load{};
    uint32_t answered = 0;  // INVITE transactions, or Q.931 connections that were established

    // Takes the capture entry of the address, or makes it. False when there is no memory for that.
    [[nodiscard]] bool join(const Host& place, const ClientTerms& terms);

    // The client has registered again, so it starts afresh. Its list must then be sorted.
    void rejoin(const ClientTerms& terms);
};

[[nodiscard]] const char* direction_name(ClientDirection direction);

// A session's share in the load of a client and of its address, for as long as it is held. The client must outlive it.
class Seizure {
public:
    Seizure() = default;
    Seizure(const Seizure&) = delete;
    Seizure& operator=(const Seizure&) = delete;
    ~Seizure() { release(); }

    void seize(Client& client);
    void release();

    // Null while none is held.
    [[nodiscard]] const Client* client() const { return client_; }

private:
    Client* client_ = nullptr;
    uint32_t client_epoch_ = 0;
    uint32_t capture_epoch_ = 0;
};

// busy / maximum as a fraction with that many decimal digits; 0 when the maximum is 0.
[[nodiscard]] uint32_t prx_loadval(uint32_t busy, uint32_t maximum, unsigned digits);

// The search for the client that gets a new session.
class ClientChoice {
public:
    explicit ClientChoice(bool first_fit) : first_fit_(first_fit) {}

    // For each client in turn. True when the later ones need not be looked at.
    [[nodiscard]] bool consider(Client& client);

    // The first client is taken when none is eligible. Null only when there are no clients.
    [[nodiscard]] Client* result() const;

private:
    bool first_fit_;
    Client* first_ = nullptr;
    Client* best_ = nullptr;
    uint32_t lowest_load_ = UINT32_MAX;
};

template <typename Record>
[[nodiscard]] Record* choose_client(const List<Record>& clients, bool first_fit) {
    ClientChoice choice{first_fit};
    for (Record& client : clients) {
        if (choice.consider(client)) break;
    }
    return static_cast<Record*>(choice.result());
}

// By rising order, those without one last. Equals keep their places.
template <typename Record>
void sort_clients(List<Record>& clients) {
    for (List<Record> unsorted = std::exchange(clients, {}); !unsorted.empty();) {
        Record* lowest = unsorted.front();
        for (Record& client : unsorted) {
            if (static_cast<uint32_t>(client.order) < static_cast<uint32_t>(lowest->order)) lowest = &client;
        }
        unsorted.unlink(lowest);
        clients.append(lowest);
    }
}

// At the end of the list, which must then be sorted. Null, with nothing changed, when there is no memory.
template <typename Record>
[[nodiscard]] Record* append_client(List<Record>& clients, const Host& host, const ClientTerms& terms) {
    auto* const client = kernel::create<Record>();
    if (client == nullptr || !client->join(host, terms)) {
        kernel::destroy(client);
        return nullptr;
    }
    clients.append(client);
    return client;
}

}  // namespace gw::proxy
