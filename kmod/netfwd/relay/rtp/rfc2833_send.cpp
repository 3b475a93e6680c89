// The voice stream is the clock: each of its packets becomes one packet of the event at the head of the queue.
#include "kmod/netfwd/relay/rtp/event_blocks.h"
#include "kmod/netfwd/relay/rtp/rfc2833.h"
#include "kmod/netfwd/relay/rtp/rtp_header.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

constexpr uint32_t kTimestampUnitsPerMillisecond = 8;
constexpr size_t kMostRedundantEvents = 32;

// None for a packet that is not later than the event's first.
std::optional<EventBlock> rfc2833_encode_event(const EventSender& sender, QueuedSignal& signal,
                                               const RtpHeader& voice) {
    uint32_t packets = 1;  // of the event so far, this one included
    if (signal.started) {
        const int distance = sequence_distance(voice.sequence, signal.first_sequence);
        if (distance <= 0) return std::nullopt;
        packets += distance;
    } else {
        signal.started = true;
        signal.first_sequence = voice.sequence;
        signal.first_timestamp = voice.timestamp;
    }
    signal.sent += sender.packet_duration;

    // An event shorter than a packet takes one, so that it too has an end.
    const uint32_t length = signal.duration < sender.packet_duration ? 1 : signal.duration / sender.packet_duration;
    const bool end = signal.duration != 0 && packets >= length;
    const uint32_t wrap = UINT16_MAX / sender.packet_duration + 1;
    const uint32_t duration = (end ? length : packets) % wrap * sender.packet_duration;
    return EventBlock{signal.code, end, signal.volume, static_cast<uint16_t>(duration)};
}

// These two write nothing when no event has a block for this packet.
void rfc2833_out_event(EventSender& sender, RtpHeader rtp, ByteWriter& out) {
    QueuedSignal& signal = *sender.queue.front();
    rtp.marker = !signal.started;
    const auto block = rfc2833_encode_event(sender, signal, rtp);
    if (!block) return;

    rtp.payload_type = *sender.types.event;
    rtp.timestamp = signal.first_timestamp;
    rtp.write(out);
    block->write(out);
}

void rfc2833_out_eventred(EventSender& sender, RtpHeader rtp, ByteWriter& out) {
    struct Taken {
        EventBlock block;
        uint16_t timestamp_offset = 0;
    };
    std::array<Taken, kMostRedundantEvents> taken;
    const size_t room = (out.room() - RtpHeader::kSize) / kRedundantEventSize;

    size_t count = 0;
    bool one_starts = false;
    for (QueuedSignal& signal : sender.queue) {
        if (signal.tone) continue;
        if (count == room || count == taken.size() || (one_starts && !signal.started)) break;
        one_starts |= !signal.started;
        if (const auto block = rfc2833_encode_event(sender, signal, rtp)) {
            taken[count++] = {*block, static_cast<uint16_t>(rtp.timestamp - signal.first_timestamp)};
        }
    }
    if (count == 0) return;

    rtp.marker = one_starts;
    rtp.payload_type = *sender.types.redundancy;
    rtp.write(out);
    for (size_t i = 0; i < count; ++i) {
        RedundancyHeader{i + 1 < count, *sender.types.event, taken[i].timestamp_offset, EventBlock::kSize}.write(out);
    }
    for (size_t i = 0; i < count; ++i) taken[i].block.write(out);
}

void retire_sent_events(EventSender& sender) {
    const uint32_t repeated = uint32_t{sender.packet_duration} * sender.repetitions;
    sender.queue.erase_if([repeated](const QueuedSignal& signal) {
        return signal.duration != 0 && signal.sent >= signal.duration + repeated;
    });
}

}  // namespace

bool rfc2833_send_set(if_head& head, const abi::rfc2833_set_req* request) {
    EventSender& sender = head.event_sender;
    sender.queue.clear();
    sender = {.next_id = sender.next_id};
    if (request == nullptr) return true;
    if (request->duration_factor == 0) return false;

    sender.on = true;
    sender.repetitions = request->repetitions;
    sender.packet_duration = request->duration_factor;
    sender.types = EventPayloadTypes::of(*request);
    return true;
}

bool rfc2833_send_signal(EventSender& sender, abi::rfc2833_signal& signal) {
    if (signal.cancel != 0) {
        return sender.queue.erase(sender.queue.find([&signal](const QueuedSignal& at) { return at.id == signal.id; }));
    }

    auto* const queued = kernel::create<QueuedSignal>();
    if (queued == nullptr) return false;
    signal.id = sender.next_id++;
    *queued = {
        .id = signal.id,
        .tone = signal.kind != abi::kSignalKindEvent,
        .code = signal.code,
        .volume = static_cast<uint8_t>(signal.end_and_volume >> abi::kSignalVolumeShift),
        .duration = signal.duration * kTimestampUnitsPerMillisecond,
    };
    sender.queue.append(queued);
    return true;
}

bool rfc2833_out_process(EventSender& sender, nf_ifh& packet) {
    if (sender.queue.empty() || packet.carries_events) return false;

    const MutableBytes payload = packet.payload();
    ByteReader in{payload};
    const auto rtp = RtpHeader::read(in);
    if (!rtp || in.remaining() <= EventBlock::kSize) return false;
    if (!sender.ssrc) sender.ssrc = rtp->ssrc;
    if (*sender.ssrc != rtp->ssrc) return false;
    // A tone blocks the queue until it is cancelled.
    if (sender.queue.front()->tone || !sender.types.event) return false;

    ByteWriter out{payload};
    if (sender.types.redundancy && sender.queue.size() > 1 && in.remaining() >= kRedundantEventSize) {
        rfc2833_out_eventred(sender, *rtp, out);
    } else {
        rfc2833_out_event(sender, *rtp, out);
    }
    if (out.size() == 0) return false;

    retire_sent_events(sender);
    if_update_rxlen(packet, -static_cast<int>(out.room()));
    packet.carries_events = true;
    return true;
}

}  // namespace gw::relay
