// Telephone events (RFC 2833). A head can report those that arrive in its stream, and can send queued ones in place of
// the voice in the packets that leave from its address. Tones can be queued, but are neither sent nor decoded.
#pragma once

#include "common/abi/netfwd_events.h"
#include "kmod/netfwd/relay/list.h"
#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

struct if_head;

struct EventPayloadTypes {
    std::optional<uint8_t> event;
    std::optional<uint8_t> tone;
    std::optional<uint8_t> redundancy;

    static EventPayloadTypes of(const abi::rfc2833_set_req& request);
};

struct EventReceiver {
    bool on = false;
    bool consumes = false;
    bool needs_start = false;
    int32_t descriptor = 0;  // names the head in reports
    std::optional<uint32_t> ssrc;
    std::optional<Endpoint> only_source;
    EventPayloadTypes types;

    [[nodiscard]] bool listens_to(Endpoint source) const { return on && (!only_source || *only_source == source); }
};

struct QueuedSignal {
    QueuedSignal* next = nullptr;
    uint32_t id = 0;
    bool tone = false;
    uint8_t code = 0;
    uint8_t volume = 0;
    uint32_t duration = 0;  // in timestamp units, like `sent`; 0 lasts until it is cancelled
    uint32_t sent = 0;
    uint32_t first_timestamp = 0;
    uint16_t first_sequence = 0;
    bool started = false;
};

struct EventSender {
    bool on = false;
    uint8_t repetitions = 0;
    uint16_t packet_duration = 0;  // in timestamp units
    uint32_t next_id = 0;
    std::optional<uint32_t> ssrc;
    EventPayloadTypes types;
    List<QueuedSignal> queue;
};

// Switches both sides off, and frees their events.
void rfc2833_reset(if_head& head);

// ---- Receiving

// Resets the side, and sets it up if there is a request.
void rfc2833_rcv_set(if_head& head, const abi::rfc2833_set_req* request);

// Negative: no packet of events for this receiver. 1: it held nothing else, and the receiver consumes such packets.
// Otherwise 0.
[[nodiscard]] int rfc2833_in_process(EventReceiver& receiver, Bytes payload);

// The next report of any head: one for an event's start, one for its end.
[[nodiscard]] std::optional<abi::rfc2833_signal> rfc2833_rcv_signal();

// ---- Sending

// As rfc2833_rcv_set(). False when the request gives packets no duration.
bool rfc2833_send_set(if_head& head, const abi::rfc2833_set_req* request);

// Queues the signal and gives it its id, or cancels the one with its id.
[[nodiscard]] bool rfc2833_send_signal(EventSender& sender, abi::rfc2833_signal& signal);

// Replaces the voice in a writable RTP packet when an event is due, and says whether it did. A packet is encoded once:
// the copies for its other nodes carry the same events, and count once towards their duration.
bool rfc2833_out_process(EventSender& sender, nf_ifh& packet);

// ---- Commands: the first two under the packet lock, the last with the caller's address

[[nodiscard]] int set_telephone_events(const abi::rfc2833_set_req& request);
[[nodiscard]] int get_telephone_event(abi::rfc2833_signal& report);
[[nodiscard]] int send_telephone_events(uintptr_t record);

}  // namespace gw::relay
