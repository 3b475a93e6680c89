// The kernel's routing and ARP tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/net/interface.h"

namespace gw::core {

struct Route {
    std::string device;
    uint32_t destination = 0;
    uint32_t gateway = 0;
    uint32_t netmask = 0;
};

// The whole table.
[[nodiscard]] std::vector<Route> get_route();

// 0 or a negative error number. A route that is already there counts as added.
[[nodiscard]] int add_route(const Route& route);
[[nodiscard]] int del_route(const Route& route);

// Adds or deletes the route to a network on the link. 0; -1 bad interface; else a negative error number.
[[nodiscard]] int route(Interface interface, uint32_t address, uint32_t netmask);
[[nodiscard]] int routedelete(Interface interface, uint32_t address, uint32_t netmask);

[[nodiscard]] bool checkroutes(uint32_t network, uint32_t netmask, uint32_t gateway);

// Runs the `route` program, and shows the command on the console. Gateway 0: on the link.
void staticroutes(bool add, uint32_t network, uint32_t netmask, uint32_t gateway, Interface interface);

void routeprint(int (*print)(const char* format, ...));

// 0 or a negative error number; -1000 bad interface; -1002 no socket.
[[nodiscard]] int setarpentry(Interface interface, uint32_t address, const MacAddress& mac, bool permanent);
[[nodiscard]] int getarpentry(Interface interface, uint32_t address, MacAddress& mac);
[[nodiscard]] int delarpentry(Interface interface, uint32_t address);

// A cache of each interface's default gateway, for ping(). The first MAC stored for an interface stays.
struct Gateway {
    uint32_t address = 0;
    MacAddress mac{};
};
[[nodiscard]] uint32_t gw_getip(Interface interface);
void gw_sethwaddr(Interface interface, uint32_t address, const MacAddress* mac);
[[nodiscard]] std::optional<Gateway> gw_gethwaddr(Interface interface);

}  // namespace gw::core
