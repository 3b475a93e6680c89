// The board's network interfaces. Throughout the network library addresses are in host order, unless they are in a
// sockaddr_in.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>

#include "common/packet_headers.h"

namespace gw::core {

enum class Interface : uint8_t { kEth0 = 0, kWan0 = 1, kEth1 = 2 };

// Null for a number that is none of the three.
[[nodiscard]] const char* interface_name(Interface interface);

// What the kernel says now. An address or netmask that is not set is 0.
struct InterfaceInfo {
    int index = 0;
    MacAddress mac{};
    uint32_t address = 0;
    uint32_t netmask = 0;
};
[[nodiscard]] std::optional<InterfaceInfo> ipconfig(const char* name);
[[nodiscard]] std::optional<InterfaceInfo> ipconfig(Interface interface);

[[nodiscard]] sockaddr_in set_sockaddr(uint32_t address, uint16_t port = 0);
inline sockaddr* as_sockaddr(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }
inline const sockaddr* as_sockaddr(const sockaddr_in& address) { return reinterpret_cast<const sockaddr*>(&address); }

// For the records of the kernel's interface, route and ARP requests.
[[nodiscard]] sockaddr generic_sockaddr(uint32_t address);
[[nodiscard]] uint32_t address_of(const sockaddr& address);

[[nodiscard]] uint32_t getbcastaddress(uint32_t address, uint32_t netmask);

// Address 0xFFFFFFFF only brings the interface up, and 0 takes it down. A gateway replaces the interface's routes.
// 0 or a negative error number.
[[nodiscard]] int ifconfig(Interface interface, uint32_t address, uint32_t netmask, uint32_t gateway,
                           const MacAddress* mac);

// 0; -1 a name is missing; -2 no socket; -4 no such interface; else the negative error of the rename.
[[nodiscard]] int ifchangename(const char* old_name, const char* new_name);

// Prints an interface's MAC and address.
void xxx_test(const char* name);

// Kernel settings. The first sets the default TTL: 0 or -2.
[[nodiscard]] int setipoptions(uint32_t ttl);

// 0, or the negated set of failures: 1 time, 2 probes, 4 interval.
[[nodiscard]] int settcpkeepalive(uint32_t time, uint32_t interval, uint32_t probes);
[[nodiscard]] int setigmpversion(uint32_t version);

}  // namespace gw::core
