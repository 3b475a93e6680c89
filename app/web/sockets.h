// Non-blocking TCP, as the web server and the FTP client use it. Addresses are in host order.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace gw::web {

using platform::Descriptor;

// With SO_REUSEADDR. These three give no descriptor when they fail, and errno tells why.
[[nodiscard]] Descriptor tcp_socket();
[[nodiscard]] Descriptor bound_socket(uint32_t address, uint16_t port);
[[nodiscard]] Descriptor listening_socket(uint32_t address, uint16_t port, int backlog);

struct Connection {
    Descriptor socket;
    uint32_t peer = 0;
};
[[nodiscard]] Connection accept_connection(const Descriptor& listener);

void set_receive_buffer(const Descriptor& socket, int bytes);

[[nodiscard]] bool Is_Connected(int socket);

// The count sent, which is 0 while the socket is full; -1 when the connection is gone. Never raises SIGPIPE.
[[nodiscard]] ssize_t _HttpSafeSend(int socket, std::string_view data);

// Appends at most `most` bytes and gives their count, 0 when none wait. None: the stream has ended or failed.
[[nodiscard]] std::optional<size_t> receive_into(const Descriptor& socket, std::string& held, size_t most);

// Discards what is unread first: a close over unread data would reach the peer as a reset.
void close_connection(Descriptor& socket);

}  // namespace gw::web
