// /dev/netfwdc: telephone events (RFC 2833) taken from, and put into, a relayed stream.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::abi {

inline constexpr unsigned IOCTL_SET_RFC2833 = 18;   // rfc2833_set_req
inline constexpr unsigned IOCTL_GET_RFC2833 = 19;   // rfc2833_signal
inline constexpr unsigned IOCTL_SEND_RFC2833 = 20;  // rfc2833_send_req

// Flags of rfc2833_set_req.
inline constexpr uint32_t kEventsOn = 0x001;         // clear: the side is only reset
inline constexpr uint32_t kEventsConsume = 0x002;    // a packet of nothing but events is not relayed
inline constexpr uint32_t kEventsSsrcKnown = 0x004;  // clear: learned from the stream
inline constexpr uint32_t kEventsOneSource = 0x008;  // only from `source`
inline constexpr uint32_t kEventsNeedStart = 0x010;  // an event whose first packet was lost is not reported
inline constexpr uint32_t kEventsEventType = 0x020;  // this and the next two: which payload types are valid
inline constexpr uint32_t kEventsToneType = 0x040;
inline constexpr uint32_t kEventsRedundancyType = 0x080;
inline constexpr uint32_t kEventsSendSide = 0x100;

struct rfc2833_set_req {
    int32_t descriptor = 0;
    uint32_t flags = 0;
    uint8_t event_type = 0;
    uint8_t tone_type = 0;
    uint8_t redundancy_type = 0;
    uint8_t repetitions = 0;       // sending: of an event's last packet
    uint16_t duration_factor = 0;  // sending: timestamp units in one packet
    uint16_t padding = 0;
    uint32_t ssrc = 0;
    RelayAddress source{};
};
static_assert(sizeof(rfc2833_set_req) == 36 && offsetof(rfc2833_set_req, source) == 20);

inline constexpr uint32_t kSignalKindEvent = 0;  // any other kind is a tone
inline constexpr uint8_t kSignalEnd = 0x01;
inline constexpr unsigned kSignalVolumeShift = 2;

struct rfc2833_signal {
    int32_t descriptor = 0;
    uint32_t kind = kSignalKindEvent;
    uint32_t id = 0;      // in a report: the number of reports pending
    uint32_t cancel = 0;  // not 0: take the signal `id` out of the queue
    uint8_t code = 0;     // a tone has its duration in this byte and the next
    uint8_t end_and_volume = 0;
    uint16_t duration = 0;  // milliseconds to send; timestamp units in a report
    uint32_t tone = 0;
};
static_assert(sizeof(rfc2833_signal) == 24);

inline constexpr uint32_t kMostSignalsAtOnce = 15;

template <size_t Count>
struct rfc2833_send_req {
    int32_t descriptor = 0;
    uint32_t count = Count;  // out: the entries accepted
    std::array<rfc2833_signal, Count> signals{};
};

}  // namespace gw::abi
