#include "app/core/console/tcp_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/core/clock.h"
#include "app/core/net/raw_sender.h"
#include "platform/ethernet_driver.h"

namespace gw::core {

int ETHER_Recv_Char(uint8_t& byte, int socket) { return vm_DataRecv(socket, mutable_bytes_of(byte)); }
int ETHER_Send_Char(uint8_t byte, int socket) { return vm_DataSend(socket, bytes_of(byte)); }
int ETHER_Recv_Packet(MutableBytes buffer, int socket) { return vm_DataRecv(socket, buffer); }
int ETHER_Send_Packet(Bytes packet, int socket) { return vm_DataSend(socket, packet); }
int ETHER_Check_Rx_Bytes(int socket) { return vm_DataSelect(socket, 0); }
void ETHER_Close(int socket) { vm_DataCloseSocket(socket); }

LineFunc tcp_line(int socket) {
    return {ETHER_Recv_Char, ETHER_Send_Char, ETHER_Recv_Packet, ETHER_Send_Packet, ETHER_Check_Rx_Bytes,
            ETHER_Close,     socket};
}

int vm_DataSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int vm_DataBind(int socket, uint16_t port, uint32_t address) {
    const sockaddr_in local = set_sockaddr(address, port);
    return ::bind(socket, as_sockaddr(local), sizeof local) == 0 ? socket : -1;
}

int vm_DataListen(int socket, int backlog) { return ::listen(socket, backlog); }

int vm_DataAccept(int socket, sockaddr_in* peer) {
    socklen_t length = sizeof *peer;
    if (peer == nullptr) return ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    return ::accept4(socket, as_sockaddr(*peer), &length, SOCK_CLOEXEC);
}

int vm_DataFcntl(int socket, int command, int argument) { return ::fcntl(socket, command, argument); }

void vm_DataCloseSocket(int socket) { ::close(socket); }

int vm_DataSend(int socket, Bytes data) {
    return static_cast<int>(::send(socket, data.data(), data.size(), MSG_NOSIGNAL));
}

int vm_DataRecv(int socket, MutableBytes buffer) {
    const ssize_t count = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
    return count < 0 && errno == EAGAIN ? 0 : static_cast<int>(count);
}

int vm_DataSelect(int socket, uint32_t timeout) {
    return platform::wait_readable(socket, timeout * std::chrono::milliseconds{10}) ? 1 : 0;
}

bool vm_DataIsConnected(int socket) {
    sockaddr_in peer{};
    return vm_DataGetpeername(socket, peer) == 0 && platform::tcp_peer_alive(socket);
}

void vm_DataSleep(uint32_t milliseconds) { msleep(milliseconds); }

int vm_DataRecvFrom(int socket, MutableBytes buffer, sockaddr_in& sender) {
    socklen_t length = sizeof sender;
    return static_cast<int>(::recvfrom(socket, buffer.data(), buffer.size(), 0, as_sockaddr(sender), &length));
}

int vm_DataSendTo(int socket, Bytes data, const sockaddr_in& destination) {
    return static_cast<int>(
        ::sendto(socket, data.data(), data.size(), MSG_NOSIGNAL, as_sockaddr(destination), sizeof destination));
}

int vm_DataSendToMac(int socket, Bytes data, const sockaddr_in& destination, const std::array<uint8_t, 6>& mac) {
    return sendtomac(socket, Interface::kEth0, data, 0, destination, mac);
}

int vm_DataGetpeername(int socket, sockaddr_in& peer) {
    socklen_t length = sizeof peer;
    return ::getpeername(socket, as_sockaddr(peer), &length);
}

int vm_DataSetkeepalive(int socket, bool on) {
    const int value = on ? 1 : 0;
    return ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value);
}

}  // namespace gw::core
