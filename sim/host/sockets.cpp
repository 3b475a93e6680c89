/*
 * Opens the sockets that the simulator uses: raw packet sockets on an interface, Unix sockets and
 * TCP sockets. The Unix and TCP ones all pass through attach(), which makes a socket and then
 * binds or connects it. Most refusals by the host end the program, but a failed connect, or a TCP
 * address that cannot be bound, comes back as an empty descriptor for the caller to test. Two read
 * loops complete the set, one for datagrams and one for streams.
 */
#include "sim/host/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>

namespace gw::sim {
namespace {

// The parameter `call` is bind or connect, which share a signature. Every socket address begins
// with its family, so the generic view is enough to choose the kind of socket.
template <typename Address>
Descriptor attach(int type, const Address& address, int (*call)(int, const sockaddr*, socklen_t)) {
    const auto* generic = reinterpret_cast<const sockaddr*>(&address);
    Descriptor made{check(socket(generic->sa_family, type | SOCK_CLOEXEC, 0), "socket")};
    const int on = 1;
    // Lets a TCP port be bound again while old connections from it are still winding down.
    setsockopt(made.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return call(made.get(), generic, sizeof address) == 0 ? std::move(made) : Descriptor{};
}

// The address holds about 100 characters, so the directory is named by a descriptor.
Descriptor attach_unix(const std::filesystem::path& path, int type, int (*call)(int, const sockaddr*, socklen_t)) {
    // The descriptor need only live until attach() returns, as the path is resolved within bind or
    // connect.
    const Descriptor directory{open(std::filesystem::absolute(path).parent_path().c_str(), O_PATH | O_CLOEXEC)};
    sockaddr_un address{AF_UNIX, {}};
    // With the directory open as descriptor 7, a long path that ends in "line0" becomes
    // "/proc/self/fd/7/line0".
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", directory.get(),
                  path.filename().c_str());
    return attach(type, address, call);
}

sockaddr_in tcp_address(const std::string& address, uint16_t port) {
    return {AF_INET, htons(port), {inet_addr(address.c_str())}, {}};
}

}  // namespace

Descriptor packet_socket(const std::string& interface, bool both_ways) {
    // Protocol 0 receives nothing until the bind below names one, so no frames from other
    // interfaces slip in first.
    Descriptor made{check(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0), "packet socket")};
    // Asks for 8 MiB, to ride out bursts; the kernel may grant less.
    const int buffer = 8 << 20;
    const int ignore_outgoing = both_ways ? 0 : 1;
    setsockopt(made.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(made.get(), SOL_PACKET, PACKET_IGNORE_OUTGOING, &ignore_outgoing, sizeof ignore_outgoing);

    const sockaddr_ll address{AF_PACKET, htons(ETH_P_ALL), static_cast<int>(if_nametoindex(interface.c_str()))};
    if (address.sll_ifindex == 0) fail("there is no interface " + interface);
    check(bind(made.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), "binding to " + interface);
    return made;
}

void switch_offloads_off(const std::string& interface) {
    const Descriptor handle{check(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0), "socket")};
    for (const uint32_t command : {ETHTOOL_STSO, ETHTOOL_SGSO, ETHTOOL_STXCSUM}) {
        ethtool_value off{command, 0};
        ifreq request{};
        // At most 15 characters are copied into the zeroed request, so the name stays terminated.
        interface.copy(request.ifr_name, IFNAMSIZ - 1);
        request.ifr_data = reinterpret_cast<char*>(&off);
        check(ioctl(handle.get(), SIOCETHTOOL, &request), "switching off the offloads of " + interface);
    }
}

Descriptor listen_at(const std::filesystem::path& path, int type) {
    // A socket file left from an earlier run would make bind fail.
    unlink(path.c_str());
    Descriptor listener = attach_unix(path, type, bind);
    // After a failed bind the -1 makes check() end the program with the reason from errno.
    check(listener ? listen(listener.get(), SOMAXCONN) : -1, "listening at " + path.string());
    return listener;
}

Descriptor connect_to(const std::filesystem::path& path, int type) { return attach_unix(path, type, connect); }

Descriptor listen_tcp(const std::string& address, uint16_t port) {
    Descriptor listener = attach(SOCK_STREAM, tcp_address(address, port), bind);
    return listener && listen(listener.get(), SOMAXCONN) == 0 ? std::move(listener) : Descriptor{};
}

Descriptor connect_tcp(const std::string& address, uint16_t port) {
    return attach(SOCK_STREAM, tcp_address(address, port), connect);
}

void receive_forever(int socket, const std::function<void(Bytes datagram)>& take) {
    std::array<uint8_t, 16384> datagram;
    for (;;) {
        const ssize_t length = recv(socket, datagram.data(), datagram.size(), 0);
        // Empty datagrams and failed reads are passed over. The bytes lie in a buffer that the
        // next datagram overwrites, so `take` must copy what it wants to keep.
        if (length > 0) take(Bytes{datagram}.first(static_cast<size_t>(length)));
    }
}

std::string read_to_end(int fd) {
    std::string text;
    std::array<char, 4096> block;
    // An error ends the loop as the end of the stream does, and what was read so far is returned.
    for (ssize_t count = 0; (count = read(fd, block.data(), block.size())) > 0;) {
        text.append(block.data(), static_cast<size_t>(count));
    }
    return text;
}

}  // namespace gw::sim
