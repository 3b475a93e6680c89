// The relay's tables: a head for each UDP address and port that it serves, and on each head the nodes that get a copy
// of what arrives there. Unicast heads are found by direct index through the port map, groups in a list.
//
// Everything here, like all of the module's state, is used under the packet lock.
#pragma once

#include "kmod/netfwd/relay/list.h"
#include "kmod/netfwd/relay/packet.h"
#include "kmod/netfwd/relay/rtp/rfc2833.h"
#include "kmod/netfwd/relay/rtp/ssrc.h"

namespace gw::relay {

// relay_ports shows the word, so the values are fixed.
enum HeadFlag : uint32_t {
    kHeadMulticast = 0x001,
    kHeadMulticastLoop = 0x002,
    kHeadLearn = 0x004,
    kHeadRtcp = 0x008,
    kHeadSsrcFilter = 0x010,
    kHeadSrtp = 0x040,  // an SRTP boundary
    kHeadDspSide = 0x100,
    kHeadSsrcLock = 0x200,
    kHeadDiscardList = 0x400,
    kHeadTrace = 0x800,
    kHeadSourceLock = 0x1000,

    kHeadChecksSsrc = kHeadSsrcFilter | kHeadSsrcLock | kHeadDiscardList,
};

enum class OutDevice : uint8_t { kNone, kNet, kDsp, kLoopback };

struct if_node {
    if_node* next = nullptr;
    OutDevice device = OutDevice::kNone;
    uint32_t mode = 0;   // abi::NODE_MODE_*
    bool trace = false;  // logs each transmission; for a debugger to set
    Endpoint source{};
    MacAddress source_mac{};
    Endpoint destination{};
    MacAddress destination_mac{};
    uint8_t destination_mac_length = 0;  // anything but 6: to be learned from the kernel's routing
    uint8_t tos = 0;                     // 0 keeps the packet's
    uint8_t ttl = 0;                     // likewise
    uint32_t ssrc = 0;
    uint32_t sent = 0;
    uint32_t failed = 0;

    [[nodiscard]] bool has(uint32_t mode_bit) const { return (mode & mode_bit) != 0; }
    // It leads to another address of this board.
    [[nodiscard]] bool is_local() const { return source.address == destination.address; }
};

// Sends what a group's head receives out on the LAN once more.
struct Generator {
    Generator* next = nullptr;
    Endpoint source{};
    MacAddress mac{};
};

// The number by which gwmain knows a head. It means nothing to the module.
struct Descriptor {
    Descriptor* next = nullptr;
    int32_t number = 0;
};

struct LearnedRemote {
    Endpoint endpoint{};
    bool unreported = false;
};

struct HeadCounters {
    uint32_t rx = 0;
    uint32_t tx = 0;
    uint32_t drop = 0;
    uint32_t drop_ssrc = 0;
    uint32_t drop_cr = 0;  // by SRTP or ESP
    uint32_t mc_gen = 0;
    uint32_t drop_ip = 0;  // by the source lock
};

struct if_head {
    if_head() = default;
    if_head(const if_head&) = delete;
    if_head& operator=(const if_head&) = delete;
    ~if_head();

    [[nodiscard]] bool has(uint32_t any_of_flags) const { return (flags & any_of_flags) != 0; }
    void set(uint32_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }

    if_head* next = nullptr;
    List<if_node> nodes;
    List<Generator> generators;
    List<Descriptor> descriptors;
    uint32_t flags = 0;
    Endpoint local{};
    HeadCounters counters{};
    LearnedRemote remote{};
    Endpoint source_lock{};  // port 0 admits any

    uint32_t expected_ssrc = 0;  // the filter's; or the lock's candidate, and then its choice
    SsrcLock ssrc_lock{};
    EventReceiver event_receiver{};
    EventSender event_sender{};
    RtpTrace trace{};
    DiscardList discard_list{};
};

struct PortRange {
    uint32_t address = 0;
    uint16_t first_port = 0;
    uint16_t last_port = 0;
    std::span<if_head*> slots;  // one for each port

    [[nodiscard]] bool covers(Endpoint endpoint) const {
        return endpoint.address == address && endpoint.port >= first_port && endpoint.port <= last_port;
    }
};

// The ranges and their slots come from gwk_alloc().
using PortMap = std::span<PortRange>;
void free_port_map(PortMap map);

struct RelayRoot {
    List<if_head> listed_heads;  // those outside the port map
    PortMap port_map;
    gwk_netdev* net = nullptr;
    gwk_netdev* dsp = nullptr;
    gwk_netdev* loopback = nullptr;
};

inline constinit RelayRoot relay_head;

// Null for a node without a device.
[[nodiscard]] inline gwk_netdev* if_fwd_dev(OutDevice device) {
    if (device == OutDevice::kNet) return relay_head.net;
    if (device == OutDevice::kDsp) return relay_head.dsp;
    return device == OutDevice::kLoopback ? relay_head.loopback : nullptr;
}

// Null outside the port map.
[[nodiscard]] inline if_head** port_map_slot(Endpoint local) {
    if (is_multicast(local.address)) return nullptr;
    for (const PortRange& range : relay_head.port_map) {
        if (range.covers(local)) return &range.slots[local.port - range.first_port];
    }
    return nullptr;
}

// A unicast head outside the port map is never found by its address.
[[nodiscard]] inline if_head* if_head_target(Endpoint local) {
    if (is_multicast(local.address)) {
        return relay_head.listed_heads.find([local](const if_head& head) { return head.local == local; });
    }
    if_head** const slot = port_map_slot(local);
    return slot == nullptr ? nullptr : *slot;
}

[[nodiscard]] if_head* if_head_fd(int32_t descriptor);

// Whether the port map has the address on the DSP's side, with or without a head.
[[nodiscard]] bool if_head_targettdm(Endpoint local);

// The order of every walk: the port map's slots, then the list.
template <typename Predicate>
if_head* find_head(Predicate matches) {
    for (const PortRange& range : relay_head.port_map) {
        for (if_head* head : range.slots) {
            if (head != nullptr && matches(*head)) return head;
        }
    }
    return relay_head.listed_heads.find(matches);
}

template <typename Action>
void for_each_head(Action action) {
    find_head([&action](if_head& head) {
        action(head);
        return false;
    });
}

// The tables take the head, for which if_head_target() must find no rival; deleting frees it.
void if_head_add(if_head* head);
void if_head_del(if_head* head);

// Frees every head, and the port map.
void if_head_release();

[[nodiscard]] Descriptor* if_relay_desc(const if_head& head, int32_t number);
[[nodiscard]] Generator* if_relay_gen(const if_head& head, Endpoint source);
[[nodiscard]] if_node* if_node_address(const if_head& head, Endpoint destination);

[[nodiscard]] inline if_node* if_get_uc_loop(const if_head& head) {
    return head.nodes.find([](const if_node& node) { return node.has(abi::NODE_MODE_UC_LOOP); });
}

// -1 for a group that every socket has left.
[[nodiscard]] int32_t first_descriptor(const if_head& head);

// Frees a head's nodes, telephone events, generators and descriptors.
void if_relay_release(if_head& head);

}  // namespace gw::relay
