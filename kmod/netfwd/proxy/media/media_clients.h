// The media proxy's clients. Each has a range of RTP ports, which remote parties reach at the proxy's address.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

// Packets, as the client sees them.
struct PortCounters {
    uint32_t rx;
    uint32_t tx;
};

struct prx_medcli {
    prx_medcli() = default;
    prx_medcli(const prx_medcli&) = delete;
    prx_medcli& operator=(const prx_medcli&) = delete;
    ~prx_medcli() { gwk_free(counters.data()); }

    // Another range starts with new counters. False, with nothing changed, for an empty range or a lack of memory.
    [[nodiscard]] bool assign(const Host& place, PortBounds range);

    [[nodiscard]] PortCounters& counters_of(uint16_t port) const { return counters[port - ports.first]; }

    prx_medcli* next = nullptr;
    Host host{};
    PortBounds ports{};
    std::span<PortCounters> counters;  // one for each port
};

struct MediaHead {
    bool running = false;
    Host own{};
    Host second{};  // as the controller gave it; nothing depends on it
    List<prx_medcli> clients;
};

inline constinit MediaHead _proxy_medhd;

// False when assign() would be.
[[nodiscard]] bool prx_medcli_add(const Host& host, PortBounds ports);

// Hands the client back to the caller; null when it is not in the list.
[[nodiscard]] prx_medcli* prx_medcli_del(prx_medcli* client);

// Frees every client.
void prx_medcli_release();

// For packets: the first client with exactly that address and port, and the first with that port at any address.
[[nodiscard]] prx_medcli* media_client_at(Endpoint endpoint);
[[nodiscard]] prx_medcli* owner_of_media_port(uint16_t port);

// For commands, where address 0 stands for any.
[[nodiscard]] prx_medcli* prx_medcli_target(uint32_t address, uint16_t port);

}  // namespace gw::proxy
