// The way of a frame through the hooks.
#include "sim/kernel/network.h"

#include <cerrno>
#include <mutex>

#include "kmod/kernel/scoped.h"
#include "sim/kernel/fragments.h"
#include "sim/kernel/interfaces.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/neighbours.h"
#include "sim/kernel/packets.h"

using gw::kernel::PacketLock;

namespace gw::sim::kernel {
namespace {

// The board has one processor, which deals with one frame at a time. Taken before the packet lock.
std::mutex processor;
// Indexed by hook point, with null for none. `processor` is held for each change and each hook
// call from here.
std::array<gwk_hook, 3> hooks{};
// Separate from `outgoing`, so that fragments travelling in opposite directions can't join one
// attempt.
Reassembler incoming;
Reassembler outgoing;

FrameSink stack;  // under the packet lock

void deliver(Bytes frame) {
    if (stack) stack(frame);
}

void put_on_wire(Bytes frame) { device_of(Interface::kEth0).transmit(frame); }

// What IP checks before any hook sees a packet. Gives the datagram without the frame's padding.
std::optional<Bytes> checked_datagram(Bytes data) {
    ByteReader in{data};
    const auto header = Ipv4Header::read(in);
    // These checks also keep both first() calls below within the data.
    if (!header || header->total_length < header->header_length || header->total_length > data.size())
        return std::nullopt;
    // Summed together with its own checksum field, an intact header gives 0.
    if (internet_checksum(data.first(header->header_length)) != 0) return std::nullopt;
    // A frame with 46 bytes of payload and a total length of 40 loses its last 6 bytes here.
    return data.first(header->total_length);
}

bool is_fragment(Bytes datagram) {
    ByteReader in{datagram};
    // Needs a datagram that has passed checked_datagram, since the header is used without a test.
    return Ipv4Header::read(in)->is_fragment();
}

// Calls `accepted` under the packet lock if the hook lets the packet pass.
template <typename Action>
void run_hook(gwk_hook_point point, gwk_netdev& device, Bytes link_header, Bytes data, Action accepted) {
    gwk_packet* const packet = make_packet(link_header, data);
    if (packet == nullptr) return;

    const gwk_verdict verdict = hooks[point] == nullptr ? GWK_ACCEPT : hooks[point](packet, &device);
    // The hook has taken the packet over, so it must not be touched or freed here.
    if (verdict == GWK_STOLEN) return;
    if (verdict == GWK_ACCEPT) {
        // Taken only after the hook has returned, so the hook itself runs without it.
        const PacketLock lock;
        accepted(*packet);
    }
    gwk_packet_free(packet);
}

// The stack and the wire are both reached through eth0's MTU, so what was reassembled is split again.
void pass_on(const EthernetHeader& link, Bytes datagram, void (*sink)(Bytes frame)) {
    // A datagram that fits goes out as one frame; otherwise each fragment gets a copy of the same
    // link header.
    split_datagram(datagram, device_of(Interface::kEth0).settings.mtu, [&](Bytes piece) {
        std::vector<uint8_t> frame(EthernetHeader::kSize + piece.size());
        ByteWriter out{frame};
        link.write(out);
        out.bytes(piece);
        sink(frame);
    });
}

// The lowest bit of the first byte marks multicast, and broadcast with it.
constexpr bool is_group(const MacAddress& mac) { return (mac[0] & 1) != 0; }

void deliver_datagram(gwk_packet& packet) {
    ByteReader in{{gwk_packet_link_header(&packet), EthernetHeader::kSize}};
    EthernetHeader link = *EthernetHeader::read(in);
    // Frames for kRelayMac or from another interface are accepted too, so a unicast destination is
    // rewritten to the address that eth0's stack answers to.
    if (!is_group(link.destination)) link.destination = device_of(Interface::kEth0).settings.mac;
    pass_on(link, packet.bytes(), deliver);
}

// Only eth0 filters by destination. This takes the packet lock through interface_settings, so it
// must not be called with that lock held.
bool is_for_board(Interface interface, const MacAddress& destination) {
    return interface != Interface::kEth0 || is_group(destination) || destination == kRelayMac ||
           destination == interface_settings(interface).mac;
}

}  // namespace

void on_deliver(FrameSink sink) {
    const PacketLock lock;
    stack = std::move(sink);
}

void receive_frame(Interface interface, Bytes frame) {
    ByteReader in{frame};
    const auto link = EthernetHeader::read(in);
    if (!link || !is_for_board(interface, link->destination)) return;

    const std::lock_guard running{processor};
    gwk_netdev& device = device_of(interface);
    const Bytes link_header = frame.first(EthernetHeader::kSize);
    if (link->type == kEtherTypeIpv4) {
        const auto datagram = checked_datagram(in.rest());
        // A datagram that fails the checks is dropped without reaching a hook or the stack.
        if (datagram) run_hook(GWK_HOOK_PRE_ROUTING, device, link_header, *datagram, deliver_datagram);
    } else if (link->type == kEtherTypeArp) {
        // The stack gets the whole frame even if the ARP packet can't be read; only readable ones
        // from eth0 teach a neighbour.
        run_hook(GWK_HOOK_ARP_INPUT, device, link_header, in.rest(), [&](gwk_packet&) {
            const auto arp = ArpPacket::read(in);
            if (arp && interface == Interface::kEth0) learn_neighbour(*arp);
            deliver(frame);
        });
    } else {
        const PacketLock lock;
        deliver(frame);
    }
}

void send_from_stack(Bytes frame) {
    ByteReader in{frame};
    const auto link = EthernetHeader::read(in);
    auto datagram = link && link->type == kEtherTypeIpv4 ? checked_datagram(in.rest()) : std::nullopt;
    // What isn't a valid IPv4 datagram goes out unchanged and passes no hook.
    if (!datagram) {
        const PacketLock lock;
        return put_on_wire(frame);
    }

    // The stack has already split what a post-routing hook is to see whole.
    const std::lock_guard running{processor};
    std::optional<std::vector<uint8_t>> whole;
    if (is_fragment(*datagram)) {
        whole = outgoing.add(*datagram);
        // The fragment is held in `outgoing` until its datagram is complete, or is dropped if it
        // contradicts the others.
        if (!whole) return;
        // `datagram` is only a view, so `whole` has to outlive run_hook.
        datagram = *whole;
    }
    run_hook(GWK_HOOK_POST_ROUTING, device_of(Interface::kEth0), {}, *datagram,
             [&link](gwk_packet& packet) { pass_on(*link, packet.bytes(), put_on_wire); });
}

}  // namespace gw::sim::kernel

using namespace gw::sim::kernel;

int gwk_register_hook(gwk_hook_point point, gwk_hook hook) {
    might_sleep(__func__);
    const std::lock_guard running{processor};
    // Each point takes one hook; a second gets -EBUSY until the first is unregistered.
    if (hooks[point] != nullptr) return -EBUSY;
    hooks[point] = hook;
    return 0;
}

void gwk_unregister_hook(gwk_hook_point point) {
    might_sleep(__func__);
    // Waits for the frame in progress, so the hook isn't running once this returns. A hook that
    // called this would block itself.
    const std::lock_guard running{processor};
    hooks[point] = nullptr;
}

// True leaves the packet with the caller, now holding the whole datagram. False means that it has
// been freed, its bytes kept if the attempt goes on.
bool gwk_reassemble(gwk_packet* packet) {
    const auto whole = incoming.add(packet->bytes());
    if (whole) {
        replace_data(*packet, *whole);
    } else {
        gwk_packet_free(packet);
    }
    return whole.has_value();
}

int gwk_transmit(gwk_packet* packet, gwk_netdev* device) {
    // The packet includes its link header, which the MTU doesn't count.
    const bool fits = packet->length <= device->settings.mtu + GWK_LINK_HEADER_LENGTH;
    if (fits) device->transmit(packet->bytes());
    // The packet is used up whether or not it was sent.
    gwk_packet_free(packet);
    return fits ? 0 : -EMSGSIZE;
}
