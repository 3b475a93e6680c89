#include "app/core/net/raw_sender.h"

#include <linux/if_packet.h>
#include <netinet/ip.h>

#include <mutex>

#include "app/core/ethernet_driver.h"
#include "platform/descriptor.h"

namespace gw::core {
namespace {

constexpr size_t kMtu = 1500;
constexpr size_t kTagSize = 4;
constexpr size_t kFragmentUnit = 8;
constexpr size_t kLongestPayload = UINT16_MAX - Ipv4Header::kSize - UdpHeader::kSize;
constexpr uint8_t kDefaultTtl = 128;

enum Failure : int {
    kNotDatagramSocket = -1,
    kNoChecksumOption = -2,
    kNoTos = -3,
    kNoTtl = -4,
    kNoLocalAddress = -5,
    kNoRawSocket = -6,
    kBadInterface = -7,
    kNoDevice = -8,
    kFrameNotSent = -9,
    kFirstFragmentNotSent = -10,
    kLaterFragmentNotSent = -11,
};

// Read when the interface is first seen, and never again.
struct XSendDevice {
    InterfaceInfo info;
    uint16_t identification = 1;
};

// The lock is held for a whole datagram, so that the fragments of two never interleave.
struct XSendTable {
    std::mutex mutex;
    platform::Descriptor socket;
    std::array<std::optional<XSendDevice>, 3> devices;
};
XSendTable g_tblXSend;

struct Datagram {
    sockaddr_in source{};  // address 0: the interface's
    sockaddr_in destination{};
    MacAddress mac{};
    Bytes payload;
    bool with_checksum = true;
    uint8_t tos = 0;
    uint8_t ttl = 0;
    int flags = 0;
};

// From here to the public functions: under the lock.
bool xxx_initXSend() {
    // Protocol 0: the socket only sends.
    if (!g_tblXSend.socket) g_tblXSend.socket.reset(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    return static_cast<bool>(g_tblXSend.socket);
}

XSendDevice* find_device(Interface interface) {
    if (interface_name(interface) == nullptr) return nullptr;
    std::optional<XSendDevice>& device = g_tblXSend.devices[raw(interface)];
    if (const auto info = device ? std::nullopt : ipconfig(interface)) device = {*info};
    return device ? &*device : nullptr;
}

// `udp` is null in all fragments but the first.
int send_frame(const XSendDevice& device, const Datagram& datagram, Ipv4Header ip, const UdpHeader* udp, Bytes data) {
    ip.total_length = static_cast<uint16_t>(Ipv4Header::kSize + (udp != nullptr ? UdpHeader::kSize : 0) + data.size());

    std::array<uint8_t, EthernetHeader::kSize + kMtu> XSendFrame;
    ByteWriter frame{XSendFrame};
    EthernetHeader{datagram.mac, device.info.mac, kEtherTypeIpv4}.write(frame);
    ip.write(frame);
    if (udp != nullptr) udp->write(frame);
    frame.bytes(data);

    const sockaddr_ll link{AF_PACKET, htons(kEtherTypeIpv4), device.info.index};
    return static_cast<int>(::sendto(g_tblXSend.socket.get(), XSendFrame.data(), frame.size(), datagram.flags,
                                     reinterpret_cast<const sockaddr*>(&link), sizeof link));
}

// RFC 791 section 3.2. The driver adds the VLAN tag, but the room for it is kept here.
int send_datagram(XSendDevice& device, Interface interface, const Datagram& datagram) {
    const Bytes payload = datagram.payload;
    if (payload.size() > kLongestPayload) return kFrameNotSent;

    const uint32_t bound = ntohl(datagram.source.sin_addr.s_addr);
    Ipv4Header ip{.tos = datagram.tos,
                  .identification = device.identification++,
                  .ttl = datagram.ttl != 0 ? datagram.ttl : kDefaultTtl,
                  .protocol = kProtocolUdp,
                  .source = bound != INADDR_ANY ? bound : device.info.address,
                  .destination = ntohl(datagram.destination.sin_addr.s_addr)};
    UdpHeader udp{ntohs(datagram.source.sin_port), ntohs(datagram.destination.sin_port),
                  static_cast<uint16_t>(UdpHeader::kSize + payload.size())};
    if (datagram.with_checksum) udp.checksum = udp.checksum_for(ip.source, ip.destination, payload);

    constexpr size_t kRoom = kMtu - Ipv4Header::kSize - UdpHeader::kSize;
    VlanTag tag;
    const bool tagged = payload.size() + kTagSize > kRoom && getvlantag(interface, tag) == 0;
    if (payload.size() <= kRoom && !tagged) {
        const int sent = send_frame(device, datagram, ip, &udp, payload);
        return sent < 1 ? kFrameNotSent : sent;
    }

    const size_t piece = tagged ? kRoom - kFragmentUnit : kRoom;
    int sent = 0;
    for (size_t done = 0; done < payload.size(); done += piece) {
        const bool first = done == 0;
        const Bytes data = payload.subspan(done, std::min(piece, payload.size() - done));
        ip.fragment = first ? 0 : static_cast<uint16_t>((UdpHeader::kSize + done) / kFragmentUnit);
        if (done + piece < payload.size()) ip.fragment |= Ipv4Header::kMoreFragments;
        sent = send_frame(device, datagram, ip, first ? &udp : nullptr, data);
        if (sent < 1) return first ? kFirstFragmentNotSent : kLaterFragmentNotSent;
    }
    return sent;
}

// Calls `send` with the interface's device, under the lock.
template <typename Send>
int with_device(Interface interface, Send send) {
    const std::lock_guard lock{g_tblXSend.mutex};
    if (!xxx_initXSend()) return kNoRawSocket;
    if (interface_name(interface) == nullptr) return kBadInterface;
    XSendDevice* device = find_device(interface);
    return device != nullptr ? send(*device) : kNoDevice;
}

std::optional<int> socket_option(int socket, int level, int name) {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, level, name, &value, &length) != 0) return std::nullopt;
    return value;
}

}  // namespace

int sendtomac(int socket, Interface interface, Bytes data, int flags, const sockaddr_in& destination,
              const MacAddress& mac) {
    if (socket_option(socket, SOL_SOCKET, SO_TYPE) != SOCK_DGRAM) return kNotDatagramSocket;
    const auto no_check = socket_option(socket, SOL_SOCKET, SO_NO_CHECK);
    if (!no_check) return kNoChecksumOption;
    const auto tos = socket_option(socket, IPPROTO_IP, IP_TOS);
    if (!tos) return kNoTos;
    const auto ttl = socket_option(socket, IPPROTO_IP, IP_TTL);
    if (!ttl) return kNoTtl;
    sockaddr_in source{};
    if (socklen_t length = sizeof source; ::getsockname(socket, as_sockaddr(source), &length) != 0)
        return kNoLocalAddress;

    // The option's sense is turned round, so the system link's frames carry no checksum, as the KORB has always had
    // them.
    const Datagram datagram{
        source, destination, mac, data, *no_check != 0, static_cast<uint8_t>(*tos), static_cast<uint8_t>(*ttl), flags};
    return with_device(interface, [&](XSendDevice& device) {
        if (ntohl(destination.sin_addr.s_addr) != device.info.address)
            return send_datagram(device, interface, datagram);
        return static_cast<int>(
            ::sendto(socket, data.data(), data.size(), flags, as_sockaddr(destination), sizeof destination));
    });
}

int sendtoraw(Interface interface, Bytes data, const sockaddr_in& source, const sockaddr_in& destination,
              const MacAddress& mac) {
    return with_device(interface, [&](XSendDevice& device) {
        return send_datagram(device, interface, {source, destination, mac, data});
    });
}

int getlocaladdress(Interface interface, MacAddress& mac, uint32_t& address) {
    const int result = with_device(interface, [&](const XSendDevice& device) {
        mac = device.info.mac;
        address = device.info.address;
        return 0;
    });
    if (result == 0) return 0;
    return result == kNoRawSocket ? -1 : -2;
}

}  // namespace gw::core
