// Follows the opening and closing of a TCP connection from the segments of both sides. It checks no window.
#pragma once

#include "kmod/netfwd/proxy/addresses.h"

namespace gw::proxy {

// "Local" and "remote" tell who sent the segment: the client, or its far party.
enum class TcpState : uint8_t {
    kNone,
    kSynLocal,
    kSynRemote,
    kSynAckLocal,
    kSynAckRemote,
    kEstablishedLocal,
    kEstablishedRemote,
    kDataLocal,
    kDataRemote,
    kFinLocal,
    kFinRemote,
    kFinished,
    kReset,
    kBlock,  // the client has not answered a SYN
};

[[nodiscard]] const char* prx_tcpcause_string(TcpState state);

// How long a session may stay in the state, in ticks; 0 for ever.
[[nodiscard]] uint32_t prx_tcptmr_duration(TcpState state);

// One side of a connection.
struct TcpTracker {
    // The report shows the word, so the values are fixed. Its low byte has the TCP flags that were seen.
    enum Flag : uint32_t {
        kSentSyn = 0x80000000,
        kAcknowledgedSyn = 0x40000000,  // the peer's
        kSentFin = 0x20000000,
        kFinIsAcknowledged = 0x10000000,
        kSentReset = 0x08000000,
        kSentAck = 0x04000000,
    };

    [[nodiscard]] bool has(uint32_t all_of_flags) const { return (flags & all_of_flags) == all_of_flags; }
    [[nodiscard]] bool has_taken_part() const {
        return (flags & (kSentSyn | kAcknowledgedSyn | kSentFin | kFinIsAcknowledged | kSentReset)) != 0;
    }

    uint32_t flags = 0;
    uint32_t syn_end = 0;  // the sequence number of its SYN, plus the data in that segment
    uint32_t fin_end = 0;  // likewise
    uint32_t last_sequence = 0;
    uint32_t last_acknowledgement = 0;
    TcpState state = TcpState::kNone;
};

struct TcpConnection {
    Endpoint local{};
    Endpoint remote{};
    bool opened_by_remote = false;
    TcpTracker local_side{};
    TcpTracker remote_side{};
};

// The state that the segment leads to; kNone when it changes nothing.
[[nodiscard]] TcpState prx_tcp_flag(const nf_ifh& packet, TcpConnection& connection);

}  // namespace gw::proxy
