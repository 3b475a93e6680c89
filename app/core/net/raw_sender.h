// UDP datagrams sent as ready-made Ethernet frames to a known MAC, past the kernel's routing and ARP.
#pragma once

#include "app/core/net/interface.h"

namespace gw::core {

// Like sendto(), with the socket's own address, port, TOS and TTL; fragments what does not fit a frame. The length of
// the last frame sent, or a negative code. Any thread may call it.
[[nodiscard]] int sendtomac(int socket, Interface interface, Bytes data, int flags, const sockaddr_in& destination,
                            const MacAddress& mac);

// The same from explicit addresses, always with a UDP checksum.
[[nodiscard]] int sendtoraw(Interface interface, Bytes data, const sockaddr_in& source, const sockaddr_in& destination,
                            const MacAddress& mac);

// The interface as the sender first saw it: 0; -1 the sender cannot start; -2 no such interface.
[[nodiscard]] int getlocaladdress(Interface interface, MacAddress& mac, uint32_t& address);

}  // namespace gw::core
