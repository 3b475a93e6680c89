#include "app/lldp/port.h"

#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <new>

#include "app/core/net/interface.h"
#include "app/core/text.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

// What the buffers fall short of the MTU.
constexpr uint32_t kRxMargin = 4;
constexpr uint32_t kTxMargin = 2;

std::optional<ifreq> ask_interface(const lldp_port& port, unsigned long command, ifreq request = {}) {
    core::copy_text(request.ifr_name, port.identity.if_name);
    if (ioctl(port.socket.get(), command, &request) != 0) return std::nullopt;
    return request;
}

void _getmac(lldp_port& port) {
    if (const auto answer = ask_interface(port, SIOCGIFHWADDR)) {
        copy_bytes(port.identity.mac, bytes_of(answer->ifr_hwaddr.sa_data));
    }
}

void _getip(lldp_port& port) {
    const auto answer = ask_interface(port, SIOCGIFADDR);
    if (!answer) debug_lldp_printf(Trace::kInterface, "SIOCGIFADDR returned an error: %d\n", errno);
    port.identity.address = answer ? core::address_of(answer->ifr_addr) : 0;
}

bool open_socket(lldp_port& port) {
    port.socket.reset(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(kEtherTypeLldp)));
    if (!port.socket) {
        debug_lldp_printf(Trace::kNormal, "Couldn't initialize raw socket for interface %s!\n", port.name());
        return false;
    }
    const sockaddr_ll name{.sll_family = AF_PACKET,
                           .sll_protocol = htons(kEtherTypeLldp),
                           .sll_ifindex = static_cast<int>(port.identity.if_index)};
    if (bind(port.socket.get(), reinterpret_cast<const sockaddr*>(&name), sizeof name) != 0) {
        debug_lldp_printf(Trace::kNormal, "Error binding raw socket to interface %s in %s():%d!\n", port.name(),
                          __func__, __LINE__);
        return false;
    }
    return true;
}

// The flag stays set when the agent ends.
void receive_all_multicast(lldp_port& port) {
    auto flags = ask_interface(port, SIOCGIFFLAGS);
    if (!flags) {
        debug_lldp_printf(Trace::kNormal, "Can't get flags for interface '%s' in %s():%d!\n", port.name(), __func__,
                          __LINE__);
        return;
    }
    if ((flags->ifr_flags & IFF_UP) == 0) {
        debug_lldp_printf(Trace::kInterface, "Interface '%s' is down. portEnabled = 0.\n", port.name());
        port.portEnabled = false;
    }
    flags->ifr_flags |= IFF_ALLMULTI;
    if (!ask_interface(port, SIOCSIFFLAGS, *flags)) {
        debug_lldp_printf(Trace::kNormal, "Can't set flags for interface '%s' in %s():%d!\n", port.name(), __func__,
                          __LINE__);
    }
}

bool make_buffers(lldp_port& port) {
    const auto answer = ask_interface(port, SIOCGIFMTU);
    if (!answer || answer->ifr_mtu <= static_cast<int>(kRxMargin)) {
        debug_lldp_printf(Trace::kNormal, "Can't determine MTU for interface '%s' in %s():%d!\n", port.name(), __func__,
                          __LINE__);
        return false;
    }
    port.mtu = static_cast<uint32_t>(answer->ifr_mtu);
    if (!port.rx.frame.allocate(port.mtu - kRxMargin) || !port.tx.frame.allocate(port.mtu - kTxMargin)) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] Unable to malloc buffer in %s() at line: %d!\n", __func__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace

bool FrameBuffer::allocate(size_t capacity) {
    bytes_.reset(new (std::nothrow) uint8_t[capacity]);
    capacity_ = bytes_ ? capacity : 0;
    size_ = 0;
    return bytes_ != nullptr;
}

bool socketInitializeLLDP(lldp_port& port) {
    if (port.identity.if_name.empty() || port.identity.if_index == 0) {
        debug_lldp_printf(Trace::kNormal, "'%s' does not appear to be a valid interface name!\n", port.name());
        return false;
    }
    if (open_socket(port)) {
        refreshInterfaceData(port);
        receive_all_multicast(port);
        if (make_buffers(port)) return true;
    }
    port.socket.reset();
    return false;
}

void refreshInterfaceData(lldp_port& port) {
    _getmac(port);
    _getip(port);
}

ssize_t lldp_read(lldp_port& port) {
    const MutableBytes room = port.rx.frame.room();
    const ssize_t length = recv(port.socket.get(), room.data(), room.size(), 0);
    if (length > 0) port.rx.frame.set_size(static_cast<size_t>(length));
    return length;
}

ssize_t lldp_write(lldp_port& port) {
    const Bytes frame = port.tx.frame.content();
    debug_lldp_printf(Trace::kInterface, "Sending %zu bytes on %s\n", frame.size(), port.name());
    debug_hex_dump(Trace::kInterface, frame);
    return send(port.socket.get(), frame.data(), frame.size(), 0);
}

void walk_port_list(std::span<const lldp_port> ports) {
    for (const lldp_port& port : ports) {
        debug_lldp_printf(Trace::kInterface, "Interface %s: index %u, MTU %u, MAC %s, IP %s\n", port.name(),
                          port.identity.if_index, port.mtu, core::mac_to_text(port.identity.mac).c_str(),
                          core::ipv4_inet_htoa(port.identity.address).c_str());
    }
}

}  // namespace gw::lldp
