#include "kmod/netfwd/relay/rtp/ssrc.h"

#include "kmod/netfwd/relay/local_time.h"
#include "kmod/netfwd/relay/rtp/rtp_header.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

enum FilterResult : int {
    kPass = 0,
    kNotRtp = -1,
    kTooShort = -2,
    kUnwanted = -3,
    kLockedOnAnother = -4,
    kNewCandidate = -5,
    kNotLockedYet = -6,
};

constexpr uint32_t kTimestampUnitsPerMillisecond = 8;

FilterResult apply_lock(if_head& head, uint32_t ssrc) {
    SsrcLock& lock = head.ssrc_lock;
    const bool first = lock.seen == 0;
    const bool candidate = !first && ssrc == head.expected_ssrc;

    if (!first && lock.seen >= lock.needed) return candidate ? kPass : kLockedOnAnother;
    if (candidate) {
        ++lock.seen;
        return kNotLockedYet;
    }
    head.expected_ssrc = ssrc;
    lock.seen = 1;
    return first ? kUnwanted : kNewCandidate;
}

FilterResult apply_discard_list(DiscardList& list, uint32_t ssrc, Endpoint source) {
    DiscardList::Slot* const slot = list.find(ssrc);
    if (slot == nullptr) return kPass;
    ++slot->discarded;
    slot->last_source = source;
    return kUnwanted;
}

bool is_rewritable(const nf_ifh& packet, const if_head* head) {
    return head != nullptr && !head->has(kHeadRtcp) && packet.is_udp() && packet.payload().size() >= RtpHeader::kSize &&
           is_rtp_version_2(packet.payload());
}

}  // namespace

DiscardList::Slot* DiscardList::find(uint32_t ssrc) {
    for (Slot& slot : slots) {
        if (slot.used && slot.ssrc == ssrc) return &slot;
    }
    return nullptr;
}

bool DiscardList::empty() const {
    for (const Slot& slot : slots) {
        if (slot.used) return false;
    }
    return true;
}

bool DiscardList::add(uint32_t ssrc) {
    if (find(ssrc) != nullptr) return false;

    size_t index = 0;
    while (index < slots.size() && slots[index].used) ++index;
    Slot& slot = slots[index % slots.size()];
    slot.used = true;
    slot.ssrc = ssrc;
    return true;
}

bool DiscardList::remove(uint32_t ssrc) {
    Slot* const slot = find(ssrc);
    if (slot != nullptr) slot->used = false;
    return slot != nullptr;
}

void DiscardList::clear() {
    for (Slot& slot : slots) slot.used = false;
}

int if_filter_ssrc(const nf_ifh& packet, if_head& head) {
    if (!head.has(kHeadChecksSsrc)) return kPass;
    if (!is_rtp_version_2(packet.payload())) return kNotRtp;
    const auto ssrc = read_ssrc(packet.payload(), head.has(kHeadRtcp));
    if (!ssrc) return kTooShort;

    if (head.has(kHeadSsrcFilter)) return *ssrc == head.expected_ssrc ? kPass : kUnwanted;
    if (head.has(kHeadSsrcLock)) return apply_lock(head, *ssrc);
    return apply_discard_list(head.discard_list, *ssrc, packet.source);
}

bool if_save_rtptrace(const nf_ifh& packet, if_head& head) {
    RtpTrace& trace = head.trace;
    if (!trace.on || packet.hook != Origin::kPreRouting || !is_rtp_version_2(packet.payload())) return false;
    const auto ssrc = read_ssrc(packet.payload(), head.has(kHeadRtcp));
    if (!ssrc) return false;

    trace.ring[trace.next] = {gwk_jiffies(), *ssrc, packet.source};
    trace.next = (trace.next + 1) % RtpTrace::kSize;
    if (trace.recorded < RtpTrace::kSize) ++trace.recorded;
    return true;
}

void if_convert_ssrc(nf_ifh& packet, const if_head* head, const if_node& node) {
    if (is_rewritable(packet, head)) store_be32(&packet.payload()[RtpHeader::kSsrcOffset], node.ssrc);
}

void if_update_timestamp(nf_ifh& packet, const if_head* head) {
    if (!is_rewritable(packet, head)) return;
    const gwk_timeval now = local_time();
    const uint32_t milliseconds = now.seconds * 1000 + now.microseconds / 1000;
    store_be32(&packet.payload()[RtpHeader::kTimestampOffset], milliseconds * kTimestampUnitsPerMillisecond);
}

}  // namespace gw::relay
