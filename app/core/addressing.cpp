#include "app/core/addressing.h"

#include <cerrno>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/core/files.h"
#include "app/core/net/routes.h"
#include "app/core/text.h"
#include "platform/boot_environment.h"
#include "platform/ethernet_driver.h"

namespace gw::core {

std::atomic<uint32_t> g_dwLocalIpAddr;
std::atomic<uint32_t> g_dwRouterIpAddr;
std::atomic<uint32_t> g_dwLocalNetMask;
Guarded<MacAddress> g_oMacAddress;
std::atomic<uint16_t> g_wVlanTag{kUntagged};
std::atomic<uint8_t> g_oPriorityTag;
std::atomic<uint8_t> g_ucDSCP;

namespace {

// `value` is in host order.
int hand_out(const char* caller, bool known, uint32_t value, uint32_t* out) {
    if (!known) {
        mt_printf("%s : ioctl Error %d\r\n", caller, -1);
        return -1;
    }
    if (out != nullptr) *out = htonl(value);
    return 1;
}

InterfaceInfo lan() { return ipconfig(Interface::kEth0).value_or(InterfaceInfo{}); }

// The first dotted quad behind `before`, on the first line of the start script that holds `command` and has one.
void scan_start_script(std::string_view command, std::string_view before, uint32_t& address) {
    const std::string script = read_file("/etc/rc").value_or("");
    for (std::string_view rest = script; !rest.empty();) {
        std::string_view line = take_line(rest);
        const size_t mark = line.find(before);
        const bool comment = line.starts_with('#');
        if (mark == std::string_view::npos || line.find(command) == std::string_view::npos ||
            comment != (command == "#"))
            continue;

        line.remove_prefix(std::min(line.find_first_of("0123456789", mark + before.size()), line.size()));
        if (const auto found = ipv4_inet_atoh(line.substr(0, line.find_first_not_of("0123456789.")))) {
            address = htonl(*found);
            return;
        }
    }
}

}  // namespace

int get_my_ip_addr(uint32_t* address) {
    const InterfaceInfo info = lan();
    return hand_out(__func__, info.address != 0, info.address, address);
}

int get_my_netmask_addr(uint32_t* netmask) {
    const InterfaceInfo info = lan();
    return hand_out(__func__, info.address != 0, info.netmask, netmask);
}

// Only a refusal is a failure: the kernel may answer 0 for a LAN without a router.
int get_my_gateway_addr(uint32_t* gateway) {
    uint32_t found = 0;
    const bool known = platform::get_default_gateway(found) == platform::DriverResult::kDone;
    return hand_out(__func__, known, ntohl(found), gateway);
}

int GetMACAddrEth0(MacAddress& mac) {
    const auto info = ipconfig(Interface::kEth0);
    if (info) mac = info->mac;
    return info ? 0 : -1;
}

int SetLocalNetwork(uint32_t address, uint32_t netmask, uint32_t gateway) {
    return platform::set_address_set(devBootEnv, {ntohl(address), ntohl(gateway), ntohl(netmask)});
}

int SetLocalMacAddress(const MacAddress& mac) { return platform::set_mac(devBootEnv, mac); }

int SetLocalServerIP(uint32_t address) {
    mt_printf("\n\nSetLocalServerIP : %x\r\n", address);
    return platform::set_server_address(devBootEnv, ntohl(address));
}

int GetLocalServerIP(uint32_t& address) {
    uint32_t stored = 0;
    const int result = platform::get_server_address(devBootEnv, stored);
    mt_printf("ServerIp : %x\r\n", stored);
    address = htonl(stored);
    return result;
}

int arp_table_getentry(uint32_t address, MacAddress& mac) {
    if (const int result = getarpentry(Interface::kEth0, ntohl(address), mac); result != 0) {
        mt_printf("arp_table_getentry : ioctl failed. !!! SIOCGARP errno:%x\r\n", -result);
        mt_printf("IP:%08x\r\n", address);
        return -1;
    }
    mt_printf("arp_table_getentry :ioctl succeded.\r\n");
    mt_printf("IP:%08x, MAC:%02x %02x %02x %02x %02x %02x\r\n", address, mac[0], mac[1], mac[2], mac[3], mac[4],
              mac[5]);
    return 0;
}

void GetIPAddrInfo(uint32_t& address, uint32_t& netmask, uint32_t& gateway) {
    scan_start_script("ifconfig eth0", "eth0", address);
    scan_start_script("ifconfig eth0", "netmask", netmask);
    scan_start_script("route", "gw", gateway);
}

void GetKorbIPAddrInfo(uint32_t& address) { scan_start_script("#", "KORP", address); }

}  // namespace gw::core
