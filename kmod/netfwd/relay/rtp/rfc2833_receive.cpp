// An event is known by its RTP timestamp. It is "in progress" from its first packet until the stream has moved on, so
// that the repetitions of its end are recognised; at its end a copy joins the finished events, to wait for its report.
#include "kmod/netfwd/relay/rtp/event_blocks.h"
#include "kmod/netfwd/relay/rtp/rfc2833.h"
#include "kmod/netfwd/relay/rtp/rtp_header.h"
#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

enum Refusal : int { kNotRtp = -1, kForeignSsrc = -2, kOtherPayload = -3 };

// An event's next packet is at most this far from its last.
constexpr int kLongestGap = 8;

// The network decides how fast the lists grow, and nobody need be fetching reports.
constexpr unsigned kMostEvents = 256;

struct ReceivedEvent {
    ReceivedEvent* next = nullptr;
    const EventReceiver* receiver = nullptr;  // frees its events when it is reset
    uint32_t timestamp = 0;
    uint16_t last_sequence = 0;
    EventBlock block{};
    bool start_seen = false;
    bool end_seen = false;
    bool finished = false;
    bool start_reported = false;

    [[nodiscard]] bool reportable() const { return start_seen || !receiver->needs_start; }
};

// Shared by all heads, and empty whenever there is no head.
constinit List<ReceivedEvent> events_in_progress;
constinit List<ReceivedEvent> finished_events;

ReceivedEvent* append_copy(List<ReceivedEvent>& list, const ReceivedEvent& event) {
    auto* const copy = kernel::create<ReceivedEvent>();
    if (copy == nullptr) return nullptr;

    *copy = event;
    if (list.size() == kMostEvents) list.erase(list.front());
    list.append(copy);
    return copy;
}

ReceivedEvent* event_in_progress(const EventReceiver& receiver, uint32_t timestamp) {
    return events_in_progress.find(
        [&](const ReceivedEvent& event) { return event.receiver == &receiver && event.timestamp == timestamp; });
}

void forget_stale_events(const EventReceiver& receiver, uint16_t sequence) {
    events_in_progress.erase_if([&](const ReceivedEvent& event) {
        const int distance = sequence_distance(sequence, event.last_sequence);
        return event.receiver == &receiver && (distance > kLongestGap || distance < -kLongestGap);
    });
}

// False for a block that is passed over: repeated, overtaken, or without memory.
bool rfc2833_decode_event(const EventReceiver& receiver, const RtpHeader& rtp, const EventBlock& block) {
    ReceivedEvent* event = event_in_progress(receiver, rtp.timestamp);
    if (event == nullptr) {
        event = append_copy(events_in_progress, {.receiver = &receiver, .timestamp = rtp.timestamp});
        if (event == nullptr) return false;
    } else if (const int distance = sequence_distance(rtp.sequence, event->last_sequence);
               distance < 1 || distance > kLongestGap) {
        return false;
    }

    event->last_sequence = rtp.sequence;
    event->block = block;
    event->start_seen |= rtp.marker;
    event->end_seen |= block.end;
    if (!event->finished && event->end_seen && event->reportable()) {
        event->finished = true;
        append_copy(finished_events, *event);
    }
    return true;
}

// These two give the number of bytes that were event data.
size_t rfc2833_in_event(const EventReceiver& receiver, const RtpHeader& rtp, ByteReader in) {
    if (in.remaining() != EventBlock::kSize) return 0;
    return rfc2833_decode_event(receiver, rtp, EventBlock::read(in)) ? EventBlock::kSize : 0;
}

size_t rfc2833_in_eventred(const EventReceiver& receiver, const RtpHeader& rtp, ByteReader headers) {
    ByteReader blocks = headers;
    size_t count = 0;
    for (bool more = true; more && blocks.remaining() >= kRedundantEventSize; ++count) {
        more = RedundancyHeader::read(blocks).more;
    }

    size_t decoded = 0;
    for (; count != 0; --count) {
        const auto header = RedundancyHeader::read(headers);
        ByteReader block{blocks.bytes(header.length)};
        if (!blocks.ok()) break;
        if (header.length != EventBlock::kSize || header.payload_type != receiver.types.event) continue;

        // A redundant block has no marker of its own: the first sight of an event is its start.
        RtpHeader own = rtp;
        own.timestamp -= header.timestamp_offset;
        own.marker = event_in_progress(receiver, own.timestamp) == nullptr;
        rfc2833_decode_event(receiver, own, EventBlock::read(block));
        decoded += kRedundantEventSize;
    }
    return decoded;
}

abi::rfc2833_signal report_of(const ReceivedEvent& event, bool end, unsigned pending) {
    return {
        .descriptor = event.receiver->descriptor,
        .id = pending,
        .code = event.block.code,
        .end_and_volume =
            static_cast<uint8_t>(event.block.volume << abi::kSignalVolumeShift | (end ? abi::kSignalEnd : 0)),
        .duration = event.block.duration,
    };
}

}  // namespace

void rfc2833_rcv_set(if_head& head, const abi::rfc2833_set_req* request) {
    EventReceiver& receiver = head.event_receiver;
    const auto is_own = [&receiver](const ReceivedEvent& event) { return event.receiver == &receiver; };
    events_in_progress.erase_if(is_own);
    finished_events.erase_if(is_own);
    receiver = {};
    if (request == nullptr) return;

    receiver.on = true;
    receiver.consumes = (request->flags & abi::kEventsConsume) != 0;
    receiver.needs_start = (request->flags & abi::kEventsNeedStart) != 0;
    receiver.descriptor = first_descriptor(head);
    receiver.types = EventPayloadTypes::of(*request);
    if ((request->flags & abi::kEventsSsrcKnown) != 0) receiver.ssrc = request->ssrc;
    if ((request->flags & abi::kEventsOneSource) != 0) receiver.only_source = endpoint_of(request->source);
}

int rfc2833_in_process(EventReceiver& receiver, Bytes payload) {
    ByteReader in{payload};
    const auto rtp = RtpHeader::read(in);
    if (!rtp || in.empty()) return kNotRtp;
    if (receiver.ssrc && *receiver.ssrc != rtp->ssrc) return kForeignSsrc;

    const EventPayloadTypes& types = receiver.types;
    if (rtp->payload_type != types.redundancy) forget_stale_events(receiver, rtp->sequence);

    size_t decoded = 0;
    if (rtp->payload_type == types.event) {
        decoded = rfc2833_in_event(receiver, *rtp, in);
    } else if (rtp->payload_type != types.tone) {
        if (rtp->payload_type != types.redundancy) return kOtherPayload;
        decoded = rfc2833_in_eventred(receiver, *rtp, in);
    }
    receiver.ssrc = rtp->ssrc;
    return receiver.consumes && decoded == in.remaining() ? 1 : 0;
}

std::optional<abi::rfc2833_signal> rfc2833_rcv_signal() {
    ReceivedEvent* const running = events_in_progress.find(
        [](const ReceivedEvent& event) { return !event.start_reported && !event.finished && event.reportable(); });
    if (running != nullptr) {
        running->start_reported = true;
        return report_of(*running, false, events_in_progress.size() + finished_events.size());
    }

    ReceivedEvent* const finished = finished_events.front();
    if (finished == nullptr) return std::nullopt;
    if (!finished->start_reported) {
        finished->start_reported = true;
        return report_of(*finished, false, finished_events.size());
    }
    const auto report = report_of(*finished, true, finished_events.size() - 1);
    finished_events.erase(finished);
    return report;
}

}  // namespace gw::relay
