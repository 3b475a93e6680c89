#pragma once

#include <filesystem>
#include <functional>

#include "common/bytes.h"
#include "sim/host/check.h"

namespace gw::sim {

// Takes every frame that arrives on the interface, and those that leave by it too if `both_ways`.
[[nodiscard]] Descriptor packet_socket(const std::string& interface, bool both_ways = false);

// Makes the kernel finish checksums and segments itself, so that a packet socket sees frames as a wire would.
void switch_offloads_off(const std::string& interface);

// Unix sockets, at a path of any length. A failed connect gives no descriptor.
[[nodiscard]] Descriptor listen_at(const std::filesystem::path& path, int type);
[[nodiscard]] Descriptor connect_to(const std::filesystem::path& path, int type);

// TCP. Neither gives a descriptor when it fails.
[[nodiscard]] Descriptor listen_tcp(const std::string& address, uint16_t port);
[[nodiscard]] Descriptor connect_tcp(const std::string& address, uint16_t port);

[[nodiscard]] std::string read_to_end(int fd);

// The body of a thread that hands on every datagram of a socket.
[[noreturn]] void receive_forever(int socket, const std::function<void(Bytes datagram)>& take);

}  // namespace gw::sim
