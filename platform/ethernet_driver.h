// What the board's Ethernet driver and network stack offer beyond ordinary Linux.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw::platform {

enum class DriverResult : uint8_t { kDone, kNoSocket, kRefused };

// The 802.1Q tag control word: priority x 8192 + VLAN id. Reading it is refused while the port is untagged.
[[nodiscard]] DriverResult get_vlan_tag(const char* interface, uint16_t& tag);
[[nodiscard]] DriverResult set_vlan_tag(const char* interface, uint16_t tag);
[[nodiscard]] DriverResult reset_vlan_tag(const char* interface);

// The driver keeps a registry of thread names for the console's thread list.
struct ThreadName {
    uint32_t task_id = 0;  // the kernel's id of the thread, as in /proc
    std::string name;
};
[[nodiscard]] DriverResult register_this_thread(std::string_view name);

// By pthread id; 0 means the calling thread.
[[nodiscard]] DriverResult unregister_thread(uintptr_t thread);

// Refused past the last entry.
[[nodiscard]] DriverResult get_thread_name(unsigned index, ThreadName& entry);
[[nodiscard]] DriverResult set_revision(std::string_view text);

enum class MspMemory : uint8_t { MSP_MEM_NOT_USED = 0, MSP_MEM_SMI = 1 };
struct MemoryRegion {
    uint32_t base = 0;  // physical; 0: there is no such region
    uint32_t size = 0;
};
[[nodiscard]] DriverResult get_msp_memory(MspMemory which, MemoryRegion& region);

// The default gateway of eth0, in network order.
[[nodiscard]] DriverResult get_default_gateway(uint32_t& gateway);

// False once the peer of a connected TCP socket has closed or vanished.
[[nodiscard]] bool tcp_peer_alive(int socket);

}  // namespace gw::platform
