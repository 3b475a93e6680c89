#include "app/core/net/interface.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/core/files.h"
#include "app/core/net/routes.h"
#include "app/core/text.h"
#include "platform/descriptor.h"

namespace gw::core {
namespace {

constexpr uint32_t kOnlyBringUp = 0xFFFFFFFF;

// The kernel's requests for one interface.
class InterfaceRequests {
public:
    explicit InterfaceRequests(const char* name) { copy_text(record.ifr_name, name); }

    [[nodiscard]] bool has_socket() const { return static_cast<bool>(socket_); }
    [[nodiscard]] bool make(unsigned long request) { return ::ioctl(socket_.get(), request, &record) == 0; }

    [[nodiscard]] uint32_t get_address(unsigned long request) {
        return make(request) ? address_of(record.ifr_addr) : 0;
    }

    [[nodiscard]] bool set_address(unsigned long request, uint32_t address) {
        record.ifr_addr = generic_sockaddr(address);
        return make(request);
    }

    [[nodiscard]] bool set_mac(const MacAddress& mac) {
        record.ifr_hwaddr.sa_family = ARPHRD_ETHER;
        std::memcpy(record.ifr_hwaddr.sa_data, mac.data(), mac.size());
        return make(SIOCSIFHWADDR);
    }

    [[nodiscard]] bool is_up() { return make(SIOCGIFFLAGS) && (record.ifr_flags & IFF_UP) != 0; }

    [[nodiscard]] bool set_up(bool up) {
        if (!make(SIOCGIFFLAGS)) return false;
        record.ifr_flags = static_cast<short>(up ? record.ifr_flags | IFF_UP : record.ifr_flags & ~IFF_UP);
        return make(SIOCSIFFLAGS);
    }

    ifreq record{};

private:
    platform::Descriptor socket_{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
};

int replace_routes(Interface interface, uint32_t address, uint32_t netmask, uint32_t gateway) {
    const char* name = interface_name(interface);
    for (const Route& old : get_route()) {
        if (const int result = old.device == name ? del_route(old) : 0; result != 0) return result;
    }
    const int result = route(interface, address, netmask);
    return result == 0 && interface == Interface::kEth0 ? add_route({name, 0, gateway, 0}) : result;
}

}  // namespace

const char* interface_name(Interface interface) {
    constexpr std::array kNames{"eth0", "wan0", "eth1"};
    return raw(interface) < kNames.size() ? kNames[raw(interface)] : nullptr;
}

std::optional<InterfaceInfo> ipconfig(const char* name) {
    if (name == nullptr) return std::nullopt;
    InterfaceRequests requests{name};
    if (!requests.make(SIOCGIFINDEX)) return std::nullopt;

    InterfaceInfo info{requests.record.ifr_ifindex};
    if (requests.make(SIOCGIFHWADDR)) std::memcpy(info.mac.data(), requests.record.ifr_hwaddr.sa_data, info.mac.size());
    info.address = requests.get_address(SIOCGIFADDR);
    info.netmask = requests.get_address(SIOCGIFNETMASK);
    return info;
}

std::optional<InterfaceInfo> ipconfig(Interface interface) { return ipconfig(interface_name(interface)); }

sockaddr_in set_sockaddr(uint32_t address, uint16_t port) { return {AF_INET, htons(port), {htonl(address)}, {}}; }

sockaddr generic_sockaddr(uint32_t address) { return std::bit_cast<sockaddr>(set_sockaddr(address)); }

uint32_t address_of(const sockaddr& address) { return ntohl(std::bit_cast<sockaddr_in>(address).sin_addr.s_addr); }

uint32_t getbcastaddress(uint32_t address, uint32_t netmask) {
    const uint32_t lowest_bit = netmask & (0 - netmask);
    return (address & netmask) | (lowest_bit - 1);
}

int ifconfig(Interface interface, uint32_t address, uint32_t netmask, uint32_t gateway, const MacAddress* mac) {
    if (interface_name(interface) == nullptr) return -ENODEV;
    InterfaceRequests requests{interface_name(interface)};
    if (mac != nullptr && !(requests.set_up(false) && requests.set_mac(*mac) && requests.set_up(true))) return -errno;
    if (address == 0 || address == kOnlyBringUp) return requests.set_up(address != 0) ? 0 : -errno;

    if (!requests.set_address(SIOCSIFADDR, address) || !requests.set_address(SIOCSIFNETMASK, netmask) ||
        !requests.set_address(SIOCSIFBRDADDR, getbcastaddress(address, netmask)) || !requests.set_up(true)) {
        return -errno;
    }
    return gateway != 0 ? replace_routes(interface, address, netmask, gateway) : 0;
}

int ifchangename(const char* old_name, const char* new_name) {
    if (old_name == nullptr || new_name == nullptr) return -1;
    InterfaceRequests requests{old_name};
    if (!requests.has_socket()) return -2;
    if (!requests.make(SIOCGIFHWADDR)) {
        std::printf("ifchangename: no if(%s) exist!\n", old_name);
        return -4;
    }

    const bool was_up = requests.is_up() && requests.set_up(false);
    copy_text(requests.record.ifr_newname, new_name);
    const int error = requests.make(SIOCSIFNAME) ? 0 : errno;
    if (error != 0) std::printf("ifchangename: rename if(%s) err=%d!\n", old_name, error);
    if (was_up && !InterfaceRequests{error == 0 ? new_name : old_name}.set_up(true)) return -errno;
    return -error;
}

void xxx_test(const char* name) {
    if (const auto info = ipconfig(name)) {
        std::printf(" xxx_test: mac=%s\n", mac_to_text(info->mac).c_str());
        std::printf(" xxx_test: ip=%08x\n", info->address);
    } else {
        std::printf(" xxx_test: socket error");
    }
}

int setipoptions(uint32_t ttl) {
    return write_kernel_setting("/proc/sys/net/ipv4/ip_default_ttl", ttl & 0xFF) ? 0 : -2;
}

int settcpkeepalive(uint32_t time, uint32_t interval, uint32_t probes) {
    int failures = 0;
    if (!write_kernel_setting("/proc/sys/net/ipv4/tcp_keepalive_time", time)) failures |= 1;
    if (!write_kernel_setting("/proc/sys/net/ipv4/tcp_keepalive_probes", probes)) failures |= 2;
    if (!write_kernel_setting("/proc/sys/net/ipv4/tcp_keepalive_intvl", interval)) failures |= 4;
    return -failures;
}

int setigmpversion(uint32_t version) {
    if (write_kernel_setting("/proc/sys/net/ipv4/conf/all/force_igmp_version", version)) return 0;
    std::printf("sysctl - igmp_version err=%d\n", errno);
    return -2;
}

}  // namespace gw::core
