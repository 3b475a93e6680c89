// Each probe has a packet socket of its own, so probes do not disturb each other, and an old reply answers no new one.
#include "app/core/net/probes.h"

#include <linux/if_packet.h>

#include <atomic>

#include "app/core/addressing.h"
#include "app/core/net/deadline.h"
#include "app/core/net/probe_frames.h"
#include "app/core/net/routes.h"
#include "platform/descriptor.h"

namespace gw::core {
namespace {

constexpr size_t kShortestFrame = 60;
constexpr size_t kLongestFrame = 1540;
constexpr uint32_t kNextHopTimeoutMs = 300;

constexpr uint8_t kIcmpEchoReply = 0;
constexpr uint8_t kIcmpEchoRequest = 8;
constexpr uint8_t kIgmpMembershipQuery = 0x11;
constexpr std::string_view kEchoPayload = "abcdefghijklmnopqrstuvwabcdefghi";

std::atomic<uint16_t> g_seqIcmpReq;

bool can_probe(Interface interface) { return interface == Interface::kEth0 || interface == Interface::kWan0; }

struct ProbeDevice {
    InterfaceInfo info;
    platform::Descriptor socket;

    static std::optional<ProbeDevice> open(Interface interface, uint16_t ether_type) {
        const auto info = ipconfig(interface);
        platform::Descriptor socket{::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (!info || !socket) return std::nullopt;

        const sockaddr_ll link{AF_PACKET, htons(ether_type), info->index};
        if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&link), sizeof link) != 0) return std::nullopt;
        return ProbeDevice{*info, std::move(socket)};
    }

    [[nodiscard]] bool send(Bytes frame) const { return ::send(socket.get(), frame.data(), frame.size(), 0) > 0; }

    // Reads frames until `accept` takes one, or the time is up.
    template <typename Accept>
    [[nodiscard]] bool await(uint32_t timeout_ms, Accept accept) const {
        std::array<uint8_t, kLongestFrame> frame;
        for (const Deadline deadline{timeout_ms}; deadline.wait_readable(socket.get());) {
            const ssize_t length = ::recv(socket.get(), frame.data(), frame.size(), 0);
            if (length > 0 && accept(Bytes{frame}.first(static_cast<size_t>(length)))) return true;
        }
        return false;
    }
};

bool xarp_sendArpSrc(const ProbeDevice& device, uint32_t target, uint32_t source) {
    std::array<uint8_t, kShortestFrame> frame{};
    ByteWriter out{frame};
    EthernetHeader{kBroadcastMac, device.info.mac, kEtherTypeArp}.write(out);
    ArpPacket{ArpPacket::kRequest, device.info.mac, source, kBroadcastMac, target}.write(out);
    return device.send(frame);
}

bool xarp_recvArp(const ProbeDevice& device, uint32_t target, MacAddress& mac, bool no_proxy, uint32_t timeout_ms) {
    return device.await(timeout_ms, [&](Bytes frame) {
        const auto found = match_arp_reply(frame, device.info, target, no_proxy);
        if (found) mac = *found;
        return found.has_value();
    });
}

int resolve(Interface interface, uint32_t target, MacAddress& mac, uint32_t flags, uint32_t timeout_ms,
            std::optional<uint32_t> source) {
    if ((flags & (kArpSendOnly | kArpWait | kArpNoProxy | kArpOwnAddress)) == 0) return -1;
    if (!can_probe(interface)) return -4;
    const auto device = ProbeDevice::open(interface, kEtherTypeArp);
    if (!device) return -5;

    const bool waits = (flags & (kArpWait | kArpNoProxy)) != 0;
    if (waits && (flags & kArpOwnAddress) == 0 && target == device->info.address) {
        mac = device->info.mac;
        return 0;
    }
    if (!xarp_sendArpSrc(*device, target, source.value_or(device->info.address))) return -6;
    return !waits || xarp_recvArp(*device, target, mac, (flags & kArpNoProxy) != 0, timeout_ms) ? 0 : -7;
}

// For ICMP and IGMP, whose messages both have their checksum in the second word.
bool send_ip_message(const ProbeDevice& device, const MacAddress& mac, Ipv4Header ip, MutableBytes message) {
    store_be16(&message[2], internet_checksum(message));
    ip.tos = static_cast<uint8_t>(g_ucDSCP * 4);
    ip.total_length = static_cast<uint16_t>(Ipv4Header::kSize + message.size());
    ip.source = device.info.address;

    std::array<uint8_t, kLongestFrame> frame;
    ByteWriter out{frame};
    EthernetHeader{mac, device.info.mac, kEtherTypeIpv4}.write(out);
    ip.write(out);
    return device.send(out.bytes(message).written());
}

bool xicmp_sendEchoRequest(const ProbeDevice& device, const MacAddress& mac, uint32_t target, uint16_t sequence) {
    std::array<uint8_t, 8 + kEchoPayload.size()> message{};
    ByteWriter{message}
        .u8(kIcmpEchoRequest)
        .u8(0)
        .be16(0)
        .be16(kEchoIdentifier)
        .be16(sequence)
        .bytes(text_bytes(kEchoPayload));
    return send_ip_message(device, mac,
                           {.identification = sequence, .ttl = 128, .protocol = kProtocolIcmp, .destination = target},
                           message);
}

// A gateway that does not answer is passed over, and the target is asked itself.
std::optional<Gateway> next_hop(Interface interface, const InterfaceInfo& own, uint32_t target, uint32_t arp_flags) {
    const bool on_link =
        own.address != 0 && target != 0 && own.netmask != 0 && ((own.address ^ target) & own.netmask) == 0;
    if (!on_link) {
        if (const auto cached = gw_gethwaddr(interface)) return cached;
        if (Gateway gateway{gw_getip(interface)};
            gateway.address != 0 &&
            gethwaddress(interface, gateway.address, gateway.mac, arp_flags, kNextHopTimeoutMs) == 0) {
            gw_sethwaddr(interface, gateway.address, &gateway.mac);
            return gateway;
        }
    }
    Gateway direct{target};
    if (gethwaddress(interface, target, direct.mac, arp_flags, kNextHopTimeoutMs) != 0) return std::nullopt;
    return direct;
}

}  // namespace

std::optional<MacAddress> match_arp_reply(Bytes frame, const InterfaceInfo& own, uint32_t target, bool no_proxy) {
    ByteReader in{frame};
    const auto ethernet = EthernetHeader::read(in);
    const auto arp = ArpPacket::read(in);
    if (!ethernet || !arp || arp->operation != ArpPacket::kReply || arp->sender_address != target) return std::nullopt;

    // For our own address only a second holder counts, and it need not have answered to us.
    const bool first_hand = arp->sender_mac == ethernet->source;
    const bool wanted =
        target == own.address ? first_hand : arp->target_address == own.address && (first_hand || !no_proxy);
    if (!wanted) return std::nullopt;
    return arp->sender_mac;
}

bool match_echo_reply(Bytes frame, const InterfaceInfo& own, uint32_t target, uint16_t sequence,
                      const MacAddress* from) {
    ByteReader in{frame};
    const auto ethernet = EthernetHeader::read(in);
    const auto ip = Ipv4Header::read(in);
    if (!ethernet || ethernet->destination != own.mac || ethernet->type != kEtherTypeIpv4) return false;
    if (from != nullptr && ethernet->source != *from) return false;
    if (!ip || ip->protocol != kProtocolIcmp || ip->source != target) return false;

    const uint8_t type = in.u8();
    in.skip(3);
    return type == kIcmpEchoReply && in.be16() == kEchoIdentifier && in.be16() == sequence && in.ok();
}

int gethwaddress(Interface interface, uint32_t target, MacAddress& mac, uint32_t flags, uint32_t timeout_ms) {
    return resolve(interface, target, mac, flags, timeout_ms, std::nullopt);
}

int gethwaddressbysrc(Interface interface, uint32_t target, MacAddress& mac, uint32_t flags, uint32_t timeout_ms,
                      uint32_t source) {
    return resolve(interface, target, mac, flags, timeout_ms, source);
}

int ping(Interface interface, uint32_t target, uint32_t timeout_ms, bool strict, platform::Duration* time) {
    if (!can_probe(interface)) return -2;
    const auto own = ipconfig(interface);
    if (!own) return -3;
    const auto hop = next_hop(interface, *own, target, strict ? kArpWait | kArpNoProxy : kArpWait);
    if (!hop) return -4;

    // A favour to the kernel: the echo does not need the entry.
    std::ignore = setarpentry(interface, hop->address, hop->mac, false);

    // Opened only now, so that it has not filled up with other traffic while the next hop was being sought.
    const auto device = ProbeDevice::open(interface, kEtherTypeIpv4);
    if (!device) return -3;
    const uint16_t sequence = ++g_seqIcmpReq;
    const platform::Duration sent = platform::monotonic();
    const auto xicmp_recvEchoReply = [&](Bytes frame) {
        return match_echo_reply(frame, *own, target, sequence, strict ? &hop->mac : nullptr);
    };
    if (!xicmp_sendEchoRequest(*device, hop->mac, target, sequence) || !device->await(timeout_ms, xicmp_recvEchoReply))
        return -6;

    if (time != nullptr) *time = (platform::monotonic() - sent) / 2;
    return 0;
}

int igmpquery(Interface interface, uint32_t destination, uint32_t group) {
    constexpr uint8_t kMaxResponseTenths = 100;
    if (!can_probe(interface)) return -2;
    const auto device = ProbeDevice::open(interface, kEtherTypeIpv4);
    if (!device) return -3;

    std::array<uint8_t, 8> message{};
    ByteWriter{message}.u8(kIgmpMembershipQuery).u8(kMaxResponseTenths).be16(0).be32(group);
    const Ipv4Header ip{
        .identification = ++g_seqIcmpReq, .ttl = 1, .protocol = kProtocolIgmp, .destination = destination};
    return send_ip_message(*device, multicast_mac(destination), ip, message) ? 0 : -5;
}

}  // namespace gw::core
