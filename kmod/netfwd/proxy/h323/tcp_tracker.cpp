#include "kmod/netfwd/proxy/h323/tcp_tracker.h"

#include "kmod/netfwd/proxy/diagnostics/trace.h"

namespace gw::proxy {
namespace {

using enum TcpState;

struct StateInfo {
    const char* name;
    uint32_t ticks;
};

constexpr std::array<StateInfo, raw(kBlock) + 1> kStates{{
    {"none", 0},
    {"syn_local", 2000},
    {"syn_remote", 2000},
    {"syn+_local", 2000},
    {"syn+_remote", 2000},
    {"established_local", 0},
    {"established_remote", 0},
    {"data_local", 0},
    {"data_remote", 0},
    {"fin_local", 1400},
    {"fin_remote", 1400},
    {"finished", 1000},
    {"reset", 800},
    {"block", 600},
}};

struct StatesOfSender {
    TcpState syn, syn_ack, established, data, fin;
};

constexpr StatesOfSender kLocalStates{kSynLocal, kSynAckLocal, kEstablishedLocal, kDataLocal, kFinLocal};
constexpr StatesOfSender kRemoteStates{kSynRemote, kSynAckRemote, kEstablishedRemote, kDataRemote, kFinRemote};

// RFC 793 section 3.1.
enum ControlBit : uint8_t { kFin = 0x01, kSyn = 0x02, kRst = 0x04, kAck = 0x10 };

struct Segment {
    Endpoint sender;
    uint32_t sequence;
    uint32_t acknowledgement;
    uint8_t control;
    uint32_t data_length;

    [[nodiscard]] bool has(ControlBit bit) const { return (control & bit) != 0; }
};

// What a segment has meant for the connection.
struct Events {
    bool syn = false;
    bool acknowledges_syn = false;
    bool fin = false;
    bool acknowledges_fin = false;
};

Segment read_segment(const nf_ifh& packet) {
    ByteReader in{packet.segment()};
    in.skip(4);  // the ports
    const uint32_t sequence = in.be32();
    const uint32_t acknowledgement = in.be32();
    in.skip(1);  // the data offset
    return {packet.source, sequence, acknowledgement, in.u8(), static_cast<uint32_t>(packet.payload().size())};
}

void trace_event(const Segment& segment, const char* event, uint32_t number) {
    trc_printf(kTraceMain, "   (%08x-%d)->: %s(%u)\n\r", segment.sender.address, segment.sender.port, event, number);
}

// For a SYN or a FIN. False when it contradicts the first one.
bool note_mark(const Segment& segment, const char* name, TcpTracker& sender, uint32_t flag, uint32_t& end) {
    trace_event(segment, name, segment.sequence);
    if (!sender.has(flag)) {
        sender.flags |= flag;
        end = segment.sequence + segment.data_length;
        return true;
    }
    if (segment.sequence == end) return true;
    trc_printf(kTraceMain, "       -> invalid, old_%s=%u\n\r", name, end);
    return false;
}

void note_acknowledgement(const Segment& segment, TcpTracker& sender, TcpTracker& peer, Events& events) {
    sender.flags |= TcpTracker::kSentAck;
    if (peer.has(TcpTracker::kSentFin) && segment.acknowledgement == peer.fin_end + 1) {
        trace_event(segment, "fin_ack", segment.acknowledgement);
        peer.flags |= TcpTracker::kFinIsAcknowledged;
        events.acknowledges_fin = true;
    } else if (peer.has(TcpTracker::kSentSyn) && segment.acknowledgement == peer.syn_end + 1) {
        trace_event(segment, "syn_ack", segment.acknowledgement);
        sender.flags |= TcpTracker::kAcknowledgedSyn;
        events.acknowledges_syn = true;
    }
}

constexpr uint32_t kClosed = TcpTracker::kSentFin | TcpTracker::kFinIsAcknowledged;

Events note_segment(const Segment& segment, TcpTracker& sender, TcpTracker& peer) {
    sender.last_sequence = segment.sequence;
    sender.last_acknowledgement = segment.acknowledgement;
    sender.flags |= segment.control & (kFin | kSyn | kRst | kAck);

    Events events;
    if (segment.has(kSyn)) events.syn = note_mark(segment, "syn", sender, TcpTracker::kSentSyn, sender.syn_end);
    if (segment.has(kAck)) note_acknowledgement(segment, sender, peer, events);
    if (segment.has(kFin)) events.fin = note_mark(segment, "fin", sender, TcpTracker::kSentFin, sender.fin_end);
    if (segment.has(kRst)) {
        trc_printf(kTraceMain, "   (%08x-%d)->: reset\n\r", segment.sender.address, segment.sender.port);
        sender.flags |= TcpTracker::kSentReset | kClosed;
        peer.flags |= kClosed;
    }
    return events;
}

// Only the side that has answered the SYN passes through "established", with its next segment.
TcpState state_of_open_side(const TcpTracker& sender, const TcpTracker& peer, const Events& events,
                            const StatesOfSender& states) {
    if (sender.has(TcpTracker::kSentFin) || peer.has(TcpTracker::kSentFin)) {
        return events.fin || events.acknowledges_fin ? states.fin : kNone;
    }
    if (sender.has(TcpTracker::kSentSyn) && peer.has(TcpTracker::kAcknowledgedSyn)) {
        return sender.state == states.syn_ack ? states.established : states.data;
    }
    if (events.acknowledges_syn) return states.syn_ack;
    return events.syn ? states.syn : kNone;
}

}  // namespace

const char* prx_tcpcause_string(TcpState state) { return kStates[raw(state)].name; }

uint32_t prx_tcptmr_duration(TcpState state) { return kStates[raw(state)].ticks; }

TcpState prx_tcp_flag(const nf_ifh& packet, TcpConnection& connection) {
    const bool from_remote = packet.source == connection.remote;
    TcpTracker& sender = from_remote ? connection.remote_side : connection.local_side;
    TcpTracker& peer = from_remote ? connection.local_side : connection.remote_side;

    const Segment segment = read_segment(packet);
    trc_printf(kTraceDetail, "   (%08x-%d)->: c/p=%d, tcp_flag=%02x, seq=%u, ack=%u, data=%u\n\r",
               segment.sender.address, segment.sender.port, from_remote == connection.opened_by_remote, segment.control,
               segment.sequence, segment.acknowledgement, segment.data_length);
    const Events events = note_segment(segment, sender, peer);
    if (sender.has(TcpTracker::kSentReset)) return kReset;
    if (sender.has(kClosed) && peer.has(kClosed)) return kFinished;

    const bool local = packet.source.address == connection.local.address;
    const TcpState state = state_of_open_side(sender, peer, events, local ? kLocalStates : kRemoteStates);
    if (state != kNone) sender.state = state;
    return state;
}

}  // namespace gw::proxy
