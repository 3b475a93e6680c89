#include "app/core/net/routes.h"

#include <net/if_arp.h>
#include <net/route.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/console/print.h"
#include "app/core/files.h"
#include "app/core/guarded.h"
#include "app/core/text.h"
#include "platform/descriptor.h"

namespace gw::core {
namespace {

constexpr int kArpBadInterface = -1000;
constexpr int kArpNoSocket = -1002;

struct CachedGateway {
    std::optional<uint32_t> address;
    std::optional<MacAddress> mac;
};
Guarded<std::array<CachedGateway, 3>> _gateway;

// 0 or a negative error number.
int request(unsigned long command, void* record, int no_socket) {
    const platform::Descriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (!socket) return no_socket;
    return ::ioctl(socket.get(), command, record) == 0 ? 0 : -errno;
}

int route_request(unsigned long command, Route route) {
    rtentry record{};
    record.rt_dst = generic_sockaddr(route.destination & route.netmask);
    record.rt_gateway = generic_sockaddr(route.gateway);
    record.rt_genmask = generic_sockaddr(route.netmask);
    record.rt_flags = route.gateway != 0 ? RTF_UP | RTF_GATEWAY : RTF_UP;
    record.rt_dev = route.device.data();
    return request(command, &record, -ENOTSOCK);
}

int arp_request(unsigned long command, Interface interface, uint32_t address, arpreq& record) {
    if (interface != Interface::kEth0 && interface != Interface::kWan0) return kArpBadInterface;
    record.arp_pa = generic_sockaddr(address);
    record.arp_ha.sa_family = ARPHRD_ETHER;
    copy_text(record.arp_dev, interface_name(interface));
    return request(command, &record, kArpNoSocket);
}

CachedGateway cached_gateway(Interface interface) {
    return interface_name(interface) != nullptr ? _gateway.load()[raw(interface)] : CachedGateway{};
}

}  // namespace

std::vector<Route> get_route() {
    const auto table = read_file("/proc/net/route");
    if (!table) {
        std::printf("get_route(): Cannot open proc route file (%s)", std::strerror(errno));
        return {};
    }

    std::vector<Route> routes;
    for (std::string_view rest = *table; !rest.empty();) {
        const std::string line{take_line(rest)};
        char device[21];
        uint32_t destination = 0;
        uint32_t gateway = 0;
        uint32_t netmask = 0;
        if (std::sscanf(line.c_str(), "%20s %X %X %*X %*d %*u %*d %X", device, &destination, &gateway, &netmask) == 4) {
            routes.push_back({device, ntohl(destination), ntohl(gateway), ntohl(netmask)});
        }
    }
    return routes;
}

int add_route(const Route& route) {
    const int result = route_request(SIOCADDRT, route);
    return result == -EEXIST ? 0 : result;
}

int del_route(const Route& route) { return route_request(SIOCDELRT, route); }

int route(Interface interface, uint32_t address, uint32_t netmask) {
    const char* name = interface_name(interface);
    return name != nullptr ? add_route({name, address, 0, netmask}) : -1;
}

int routedelete(Interface interface, uint32_t address, uint32_t netmask) {
    const char* name = interface_name(interface);
    return name != nullptr ? del_route({name, address, 0, netmask}) : -1;
}

bool checkroutes(uint32_t network, uint32_t netmask, uint32_t gateway) {
    const std::vector<Route> routes = get_route();
    return std::any_of(routes.begin(), routes.end(), [=](const Route& one) {
        return one.destination == network && one.netmask == netmask && one.gateway == gateway;
    });
}

void staticroutes(bool add, uint32_t network, uint32_t netmask, uint32_t gateway, Interface interface) {
    std::string command = format("route %s -net %s netmask %s ", add ? "add" : "del", ipv4_inet_htoa(network).c_str(),
                                 ipv4_inet_htoa(netmask).c_str());
    if (gateway != 0) command += format("gw %s ", ipv4_inet_htoa(gateway).c_str());
    command += interface == Interface::kEth0 ? "eth0" : "wan0";

    const int status = std::system(command.c_str());
    mt_printf("Static Routes : %s\r\n", command.c_str());
    if (status != 0) mt_printf("Static Routes : failed\r\n");
}

void routeprint(int (*print)(const char* format, ...)) {
    int index = 0;
    for (const Route& one : get_route()) {
        print(" [%d] %s addr=%s mask=%s gateway=%s\n\r", index++, one.device.c_str(),
              ipv4_inet_htoa(one.destination).c_str(), ipv4_inet_htoa(one.netmask).c_str(),
              ipv4_inet_htoa(one.gateway).c_str());
    }
}

int setarpentry(Interface interface, uint32_t address, const MacAddress& mac, bool permanent) {
    arpreq record{};
    std::memcpy(record.arp_ha.sa_data, mac.data(), mac.size());
    record.arp_flags = permanent ? ATF_COM | ATF_PERM : ATF_COM;
    return arp_request(SIOCSARP, interface, address, record);
}

int getarpentry(Interface interface, uint32_t address, MacAddress& mac) {
    arpreq record{};
    const int result = arp_request(SIOCGARP, interface, address, record);
    if (result == 0) std::memcpy(mac.data(), record.arp_ha.sa_data, mac.size());
    return result;
}

int delarpentry(Interface interface, uint32_t address) {
    arpreq record{};
    return arp_request(SIOCDARP, interface, address, record);
}

uint32_t gw_getip(Interface interface) {
    if (interface_name(interface) == nullptr) return 0;
    if (const auto address = cached_gateway(interface).address) return *address;

    for (const Route& one : get_route()) {
        if (one.device != interface_name(interface) || one.gateway == 0 || one.destination != 0 || one.netmask != 0)
            continue;
        gw_sethwaddr(interface, one.gateway, nullptr);
        return one.gateway;
    }
    return 0;
}

void gw_sethwaddr(Interface interface, uint32_t address, const MacAddress* mac) {
    if (interface_name(interface) == nullptr) return;
    _gateway.update([&](auto& cache) {
        CachedGateway& entry = cache[raw(interface)];
        entry.address = address;
        if (mac != nullptr && !entry.mac) entry.mac = *mac;
    });
}

std::optional<Gateway> gw_gethwaddr(Interface interface) {
    const CachedGateway entry = cached_gateway(interface);
    if (!entry.address || !entry.mac) return std::nullopt;
    return Gateway{*entry.address, *entry.mac};
}

}  // namespace gw::core
