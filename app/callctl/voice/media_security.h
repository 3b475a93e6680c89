// The ESP associations and SRTP contexts that netfwd holds for the ports' streams. What has been added is remembered,
// so that exactly that can be deleted. Callers hold lock_calls().
//
// netfwd sends in the clear whenever it finds neither, so a stream's nodes must be gone while these change.
#pragma once

#include "app/callctl/voice/media_keys.h"
#include "app/callctl/voice/port.h"

namespace gw::callctl {

// Deletes the SRTP contexts that an earlier run of gwmain has left in netfwd.
void init_media_security();

// Puts associations for RTP and RTCP in force for packets to `destination`; those in place go if they differ. SPI 0
// only deletes. False when netfwd refuses.
[[nodiscard]] bool va_SetupIpsec(Port port, Stream stream, Endpoint destination, const EspKey& key);
void remove_ipsec(Port port, Stream stream);

// Deletes every association of every port. 0, or netfwd's first refusal.
int freeCryptAll();

struct SrtpLegRec {
    Endpoint destination;
    std::optional<uint32_t> ssrc;  // without one, netfwd takes that of the first packet
    SrtpKey key;

    bool operator==(const SrtpLegRec&) const = default;
};

// The same for the stream's SRTP context. RTCP gets none.
[[nodiscard]] bool set_up_srtp(Port port, Stream stream, const SrtpLegRec& wanted);

// Deletes the stream's SRTP context alone, for a connect that asks for another protection or none.
void remove_srtp_context(Port port, Stream stream);

enum class SrtpRemoval : uint8_t { kDisconnect, kTearDown };
void remove_srtp(Port port, Leg leg, SrtpRemoval reason);

// The same for a conference leg, in a table of its own; with none, it deletes.
[[nodiscard]] bool vm_ConfSrtpSetup(Port port, Stream stream, const std::optional<SrtpLegRec>& wanted);

}  // namespace gw::callctl
