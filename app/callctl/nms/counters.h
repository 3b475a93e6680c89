// The counters that network management asks for, in the order in which they are reported.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/callctl/port.h"

namespace gw::callctl {

// One direction of the LAN interface, since it came up.
struct TrafficCounters {
    uint64_t packets = 0;
    uint64_t bytes = 0;

    // Errors, drops, FIFO errors; then frame errors, compressed and multicast when received, and collisions, carrier
    // errors and compressed when transmitted.
    std::array<uint32_t, 6> faults{};
};

struct PacketCounters {
    TrafficCounters received;
    TrafficCounters transmitted;
};

// eth0's, from /proc/net/dev or a text in its format.
[[nodiscard]] std::optional<PacketCounters> getPacketStat();
[[nodiscard]] std::optional<PacketCounters> parse_packet_counters(std::string_view table);

// Voice packets sent and received, comfort noise, out of sequence, bad headers, late, lost, discarded.
using VoiceCounters = std::array<uint32_t, 8>;

// Packets and duration sent, the same received, pages sent and received, out of sequence, bad headers, longest playout
// delay, overflows from IP and to PCM, concealed losses.
using FaxCounters = std::array<uint32_t, 12>;

// Since the port's DSP connection was made; none without one, or when the DSP does not tell.
[[nodiscard]] std::optional<VoiceCounters> read_voice_counters(Port port);
[[nodiscard]] std::optional<FaxCounters> read_fax_counters(Port port);

// For service: these log all that the DSP counts. With `follow` a row a second comes first, until the call ends.
void dispStat(Port port, bool follow);
void dispT38Stat(Port port, bool follow);

}  // namespace gw::callctl
