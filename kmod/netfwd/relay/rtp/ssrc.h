// Which stream a head admits, the trace of its last packets, and the rewriting that makes a node's stream look steady.
#pragma once

#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

struct if_head;
struct if_node;

// Holds on to the first SSRC that sends `needed` packets in a row. Those packets are dropped.
struct SsrcLock {
    uint32_t needed = 0;
    uint32_t seen = 0;
};

struct DiscardList {
    // The count and the sender outlast the SSRC: a slot that is used again goes on from them.
    struct Slot {
        bool used = false;
        uint32_t ssrc = 0;
        uint32_t discarded = 0;
        Endpoint last_source{};
    };
    std::array<Slot, 32> slots{};

    [[nodiscard]] Slot* find(uint32_t ssrc);
    [[nodiscard]] bool empty() const;

    // False when it is listed already. A full list gives up its first slot.
    [[nodiscard]] bool add(uint32_t ssrc);
    [[nodiscard]] bool remove(uint32_t ssrc);
    void clear();
};

struct RtpTrace {
    static constexpr uint32_t kSize = 5;

    struct Entry {
        uint32_t jiffies = 0;
        uint32_t ssrc = 0;
        Endpoint source{};
    };

    bool on = false;
    uint32_t recorded = 0;
    uint32_t next = 0;
    std::array<Entry, kSize> ring{};

    // Age 0 is the newest; beyond the ring's size it goes round again.
    [[nodiscard]] const Entry& entry(uint32_t age) const { return ring[(next + kSize - 1 - age % kSize) % kSize]; }

    void stop() {
        on = false;
        recorded = next = 0;
    }
};

// Applies the first that the head has of SSRC filter, SSRC lock and discard list. 0 passes the packet; a negative
// result tells why it does not.
[[nodiscard]] int if_filter_ssrc(const nf_ifh& packet, if_head& head);

// Whether the packet was recorded.
bool if_save_rtptrace(const nf_ifh& packet, if_head& head);

// Both leave anything but RTP alone, also when there is no head to say which it is, and touch no checksum.
void if_convert_ssrc(nf_ifh& packet, const if_head* head, const if_node& node);
void if_update_timestamp(nf_ifh& packet, const if_head* head);

}  // namespace gw::relay
