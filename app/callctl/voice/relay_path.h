// The media path through netfwd.
//
// The DSP sends its RTP to a relay address that no interface owns; netfwd forwards it to the far party from the
// board's own ports, and the far party's packets to the DSP. Each leg has four heads (RTP and RTCP, on either side),
// made at start-up; a connect hangs nodes on them. netfwd knows a head by the number of a socket that is never bound.
//
// Callers hold lock_calls().
#pragma once

#include <optional>

#include "app/callctl/voice/port.h"
#include "app/callctl/voice/start.h"
#include "common/packet_headers.h"
#include "platform/devices.h"

namespace gw::callctl {

enum class Flow : uint8_t { kRtp = 0, kRtcp = 1 };

constexpr uint32_t csp_getRelayIp() { return ipv4(16, 0, 0, 1); }
constexpr MacAddress csp_getRelayMac() { return {0, 0, 0, 0, 0, 1}; }

// The leg's port on the relay address.
constexpr uint16_t csp_getRelayPort(Port port, Flow flow, Leg leg) {
    return static_cast<uint16_t>(50000 + 4 * port + 2 * index_of(leg) + raw(flow));
}

// The leg's port on the board's address, which the status event announces.
constexpr uint16_t csp_getRelayPort_Remote(Port port, Flow flow, Leg leg) {
    return static_cast<uint16_t>(8002 + 4 * port + 2 * index_of(leg) + raw(flow));
}

// A second range of ids, above the ports' own.
[[nodiscard]] inline std::optional<uint32_t> va_virtualCID(Port port) {
    if (port >= core::MAX_DEV_NO) return std::nullopt;
    return port + core::MAX_DEV_NO;
}

// The board's address, in network order. Any thread.
[[nodiscard]] uint32_t RdPsysHostIpAddr();

// The same in host order, and with the leg's RTP port, which is 0 until the status event has announced it.
[[nodiscard]] uint32_t board_address();
[[nodiscard]] Endpoint board_endpoint(Port port, Leg leg);

constexpr Endpoint relay_endpoint(Port port, Leg leg, Flow flow = Flow::kRtp) {
    return {csp_getRelayIp(), csp_getRelayPort(port, flow, leg)};
}

// A command to netfwd: 0, or its negative code.
template <typename Record>
[[nodiscard]] int relay_command(unsigned command, Record&& record) {
    return platform::control_device(g_fdIpFilter, command, mutable_bytes_of(record));
}

// Gives netfwd its port map and creates the heads of that many ports.
void csp_initRelay(uint8_t channels);

struct FarParty {
    Endpoint rtp;
    MacAddress mac{};              // all zero: netfwd resolves it
    std::optional<uint32_t> ssrc;  // received packets with another are dropped
};

// Replaces the stream's nodes by those for the far party, or with none just removes them.
void va_updateRelay(Port port, Stream stream, const std::optional<FarParty>& far_party);

// Lets packets of any SSRC in, as fax needs it.
void va_updateRealyClearSSRC(Port port, Leg leg);

// From joining a paging group until leaving it, the port's RTP nodes hang on the group's head.
void csp_allocRelay_MC(Port port, Endpoint group, Stream stream);
void csp_freeRelay_MC(Port port);

// Removes the nodes of all heads.
void freeRelayAll();

}  // namespace gw::callctl
