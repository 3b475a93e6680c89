/*
 * Finds the MAC address for an outgoing packet's next hop, by rule for group addresses and by ARP
 * on eth0 for the rest. While an address is unresolved, gwk_route keeps copies of the frames and
 * sends requests; learn_neighbour later stores the answer and sends what waits. Both work on one
 * table, whose entries expire only when another frame is looked up.
 */
#include "sim/kernel/neighbours.h"

#include <deque>
#include <map>
#include <vector>

#include "sim/clock/clock.h"
#include "sim/kernel/interfaces.h"
#include "sim/kernel/packets.h"

namespace gw::sim::kernel {
namespace {

// Linux's own figures.
constexpr std::chrono::seconds kRequestInterval{1};
constexpr std::chrono::seconds kResolutionLimit{3};
constexpr std::chrono::seconds kReachableTime{30};
constexpr size_t kMostWaitingFrames = 101;

// Without a MAC the entry is still being resolved, and `expiry` is the time to give up; with one,
// it is the time to ask anew. Frames still waiting are lost with the entry.
struct Neighbour {
    std::optional<MacAddress> mac;
    clock::Duration expiry{};
    clock::Duration next_request{};
    std::deque<std::vector<uint8_t>> waiting;
};

std::map<uint32_t, Neighbour> neighbours;

std::optional<MacAddress> group_mac(const InterfaceSettings& lan, uint32_t destination) {
    if (is_multicast(destination)) return multicast_mac(destination);
    if (destination == UINT32_MAX || destination == (lan.address | ~lan.netmask)) return kBroadcastMac;
    return std::nullopt;
}

// 0 when there is no route by eth0.
uint32_t next_hop_to(const InterfaceSettings& lan, uint32_t destination) {
    if (lan.address == 0 || destination == 0 || gwk_is_local_address(destination)) return 0;
    return ((destination ^ lan.address) & lan.netmask) == 0 ? destination : lan.gateway;
}

void send_request(const gwk_netdev& lan, uint32_t address) {
    std::array<uint8_t, EthernetHeader::kSize + ArpPacket::kSize> frame{};
    ByteWriter out{frame};
    EthernetHeader{kBroadcastMac, lan.settings.mac, kEtherTypeArp}.write(out);
    ArpPacket{ArpPacket::kRequest, lan.settings.mac, lan.settings.address, {}, address}.write(out);
    lan.transmit(frame);
}

// There is no timer: the stream that waits for the answer also drives the repetition and the expiry.
std::optional<MacAddress> resolve_or_queue(const gwk_netdev& lan, uint32_t address, Bytes frame) {
    const auto now = clock::now();
    std::erase_if(neighbours, [now](const auto& entry) { return entry.second.expiry <= now; });

    // An existing entry is left as it is, so further frames don't put off the three-second limit.
    Neighbour& neighbour = neighbours.try_emplace(address, Neighbour{.expiry = now + kResolutionLimit}).first->second;
    if (neighbour.mac) return neighbour.mac;

    // A full queue gives up its oldest frame.
    if (neighbour.waiting.size() == kMostWaitingFrames) neighbour.waiting.pop_front();
    neighbour.waiting.emplace_back(frame.begin(), frame.end());
    if (now >= neighbour.next_request) {
        neighbour.next_request = now + kRequestInterval;
        send_request(lan, address);
    }
    return std::nullopt;
}

}  // namespace

void learn_neighbour(const ArpPacket& arp) {
    const auto found = neighbours.find(arp.sender_address);
    // Only addresses that were asked for are learned, but any ARP packet from them will do, a
    // request as well as a reply.
    if (found == neighbours.end()) return;

    Neighbour& neighbour = found->second;
    const gwk_netdev& lan = device_of(Interface::kEth0);
    neighbour.mac = arp.sender_mac;
    neighbour.expiry = clock::now() + kReachableTime;
    for (std::vector<uint8_t>& frame : neighbour.waiting) {
        // The frames were queued before the destination was known, so both MAC addresses, the
        // first 12 bytes, are filled in now.
        ByteWriter{frame}.bytes(arp.sender_mac).bytes(lan.settings.mac);
        lan.transmit(frame);
    }
    neighbour.waiting.clear();
}

}  // namespace gw::sim::kernel

gwk_route_result gwk_route(gwk_packet* packet, uint32_t destination, uint8_t /*tos*/,
                           uint8_t next_hop[GWK_MAC_LENGTH]) {
    using namespace gw::sim::kernel;
    const gwk_netdev& lan = device_of(Interface::kEth0);

    auto mac = group_mac(lan.settings, destination);
    if (!mac) {
        const uint32_t address = next_hop_to(lan.settings, destination);
        if (address == 0) return GWK_ROUTE_NONE;
        mac = resolve_or_queue(lan, address, packet->bytes());
    }
    if (!mac) {
        // The queue has its own copy of the bytes. The packet is used up only in this case; with
        // the other two results the caller still owns it.
        gwk_packet_free(packet);
        return GWK_ROUTE_QUEUED;
    }
    gw::copy_bytes({next_hop, GWK_MAC_LENGTH}, *mac);
    return GWK_ROUTE_RESOLVED;
}
