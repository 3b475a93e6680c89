#include "app/web/sockets.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "app/core/console/print.h"
#include "app/core/net/interface.h"
#include "app/core/password.h"

namespace gw::web {
namespace {

constexpr int kSocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
constexpr size_t kMostDiscarded = 64 << 10;

bool would_block() { return errno == EAGAIN || errno == EINTR; }

}  // namespace

Descriptor tcp_socket() {
    Descriptor socket{::socket(AF_INET, SOCK_STREAM | kSocketFlags, 0)};
    const int reuse = 1;
    if (socket && ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) return {};
    return socket;
}

Descriptor bound_socket(uint32_t address, uint16_t port) {
    Descriptor socket = tcp_socket();
    const sockaddr_in local = core::set_sockaddr(address, port);
    if (socket && ::bind(socket.get(), core::as_sockaddr(local), sizeof local) != 0) return {};
    return socket;
}

Descriptor listening_socket(uint32_t address, uint16_t port, int backlog) {
    Descriptor socket = bound_socket(address, port);
    if (socket && ::listen(socket.get(), backlog) != 0) return {};
    return socket;
}

Connection accept_connection(const Descriptor& listener) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    Descriptor socket{::accept4(listener.get(), core::as_sockaddr(peer), &size, kSocketFlags)};
    return {std::move(socket), ntohl(peer.sin_addr.s_addr)};
}

void set_receive_buffer(const Descriptor& socket, int bytes) {
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool Is_Connected(int socket) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, core::as_sockaddr(peer), &size) == 0) return true;

    const int error = errno;
    core::mt_printf("Is_Connected [%d] error [%s]\r\n", socket, std::strerror(error));
    return error != ENOTCONN;
}

ssize_t _HttpSafeSend(int socket, std::string_view data) {
    if (!Is_Connected(socket)) return -1;
    const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    return sent < 0 && would_block() ? 0 : sent;
}

std::optional<size_t> receive_into(const Descriptor& socket, std::string& held, size_t most) {
    const size_t start = held.size();
    held.resize(start + most);
    const ssize_t count = ::recv(socket.get(), &held[start], most, MSG_DONTWAIT);
    held.resize(start + (count > 0 ? static_cast<size_t>(count) : 0));

    if (count > 0) return static_cast<size_t>(count);
    if (count < 0 && would_block()) return 0;
    return std::nullopt;
}

void close_connection(Descriptor& socket) {
    std::string unread;
    std::ignore = receive_into(socket, unread, kMostDiscarded);
    core::wipe(unread);  // the rest of a form that was too long, which may hold a password
    ::shutdown(socket.get(), SHUT_RDWR);
    socket.reset();
}

}  // namespace gw::web
