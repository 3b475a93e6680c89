#include "app/syslink/sockets.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <string_view>

#include "app/core/net/interface.h"
#include "app/syslink/stack.h"
#include "platform/descriptor.h"

namespace gw::syslink {

std::atomic<int> g_siPktRxSocket{-1};
std::atomic<int> g_siPktRxMCSocket{-1};

namespace {

constexpr uint16_t kUnknownPort = 0xFFFF;

template <typename Value>
bool set_option(int socket, int level, int name, const Value& value) {
    return setsockopt(socket, level, name, &value, sizeof value) == 0;
}

platform::Descriptor open_bound(Endpoint local) {
    platform::Descriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    const sockaddr_in name = core::set_sockaddr(local.address, local.port);
    if (!set_option(socket.get(), SOL_SOCKET, SO_REUSEADDR, 1) ||
        bind(socket.get(), reinterpret_cast<const sockaddr*>(&name), sizeof name) != 0) {
        socket.reset();
    }
    return socket;
}

bool change_membership(int socket, int change) {
    return set_option(socket, IPPROTO_IP, change, ip_mreq{{htonl(PT_MC_GROUP)}, {htonl(g_ulPtLocalIPAddr)}});
}

void close_socket(std::atomic<int>& socket) { const platform::Descriptor closing{socket.exchange(-1)}; }

}  // namespace

bool ptPktRxInitRcvSocket(uint16_t port) {
    platform::Descriptor socket = open_bound({g_ulPtLocalIPAddr, port});
    if (!socket) socket = open_bound({INADDR_ANY, port});
    g_siPktRxSocket = socket.release();
    return g_siPktRxSocket >= 0;
}

bool ptPktRxInitRcvMCSocket() {
    platform::Descriptor socket = open_bound({INADDR_ANY, PT_MC_PORT});
    if (!socket || !change_membership(socket.get(), IP_ADD_MEMBERSHIP) ||
        !set_option(socket.get(), IPPROTO_IP, IP_MULTICAST_LOOP, 0)) {
        return false;
    }
    g_siPktRxMCSocket = socket.release();
    return true;
}

void ptPktRxTermRcvSocket() { close_socket(g_siPktRxSocket); }

void ptPktRxTermRcvMCSocket() {
    ptPktRxMCSocketDropMembership();
    close_socket(g_siPktRxMCSocket);
}

bool ptPktRxMCSocketAddMembership() { return change_membership(g_siPktRxMCSocket, IP_ADD_MEMBERSHIP); }

bool ptPktRxMCSocketDropMembership() { return change_membership(g_siPktRxMCSocket, IP_DROP_MEMBERSHIP); }

uint16_t ptPktRxGetSigPort() {
    sockaddr_in name{};
    socklen_t length = sizeof name;
    if (getsockname(g_siPktRxSocket, reinterpret_cast<sockaddr*>(&name), &length) != 0) return kUnknownPort;
    return ntohs(name.sin_port);
}

void ptPktTxSetIPToSValue(uint8_t value) {
    for (const int socket : {g_siPktRxSocket.load(), g_siPktRxMCSocket.load()}) {
        set_option(socket, IPPROTO_IP, IP_TOS, int{value});
    }
}

void ptPktTxSetIPToSValueAll(uint32_t value) { ptPktTxSetIPToSValue(static_cast<uint8_t>(value)); }

int send_datagram(int socket, Bytes datagram, Endpoint destination) {
    const sockaddr_in name = core::set_sockaddr(destination.address, destination.port);
    return static_cast<int>(
        sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&name), sizeof name));
}

int ptPktTxSendDummyMultiCastPkt(int socket) {
    return send_datagram(socket, text_bytes(std::string_view{"init_mc"}), {PT_MC_GROUP, PT_MC_PORT});
}

int ptPktTxSendDummyLoopBackPkt(int socket) {
    return send_datagram(socket, text_bytes(std::string_view{"init_lb"}), {INADDR_LOOPBACK, PT_SIG_PORT});
}

}  // namespace gw::syslink
