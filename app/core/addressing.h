// The board's own place on the LAN. Addresses here are in network order.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/core/guarded.h"
#include "common/packet_headers.h"

namespace gw::core {

inline constexpr uint16_t kUntagged = 0xFFFF;

// The values in use. Call control sets them; a network policy learned by LLDP-MED changes the last three.
extern std::atomic<uint32_t> g_dwLocalIpAddr;
extern std::atomic<uint32_t> g_dwRouterIpAddr;
extern std::atomic<uint32_t> g_dwLocalNetMask;
extern Guarded<MacAddress> g_oMacAddress;
extern std::atomic<uint16_t> g_wVlanTag;
extern std::atomic<uint8_t> g_oPriorityTag;
extern std::atomic<uint8_t> g_ucDSCP;

// What eth0 has now: 1, or -1 after a message. The output may be null.
[[nodiscard]] int get_my_ip_addr(uint32_t* address);
[[nodiscard]] int get_my_netmask_addr(uint32_t* netmask);
[[nodiscard]] int get_my_gateway_addr(uint32_t* gateway);
[[nodiscard]] int GetMACAddrEth0(MacAddress& mac);

// What the next boot will use; 0 or the driver's refusal. Three zeros choose DHCP.
[[nodiscard]] int SetLocalNetwork(uint32_t address, uint32_t netmask, uint32_t gateway);
[[nodiscard]] int SetLocalMacAddress(const MacAddress& mac);
[[nodiscard]] int SetLocalServerIP(uint32_t address);
[[nodiscard]] int GetLocalServerIP(uint32_t& address);

// The kernel's ARP entry for an address on eth0, with a trace on the console; 0 or -1.
[[nodiscard]] int arp_table_getentry(uint32_t address, MacAddress& mac);

// What the start script /etc/rc says. An output that the script does not give stays as it is.
void GetIPAddrInfo(uint32_t& address, uint32_t& netmask, uint32_t& gateway);
void GetKorbIPAddrInfo(uint32_t& address);

}  // namespace gw::core
