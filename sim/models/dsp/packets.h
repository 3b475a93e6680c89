// The DSP's own Ethernet, IPv4, UDP and RTP.
#pragma once

#include <optional>

#include "sim/models/dsp/message.h"

namespace gw::sim::dsp {

inline constexpr size_t kIpUdpHeaderSize = 28;

// The header that a command carries from its second parameter on, with or without an 802.1Q tag.
[[nodiscard]] std::optional<Octets> parse_ethernet_header(const Command& command);
[[nodiscard]] bool is_tagged(Bytes frame);

// Puts the commanded headers before the payload and fills in the identification, the lengths and the checksums.
[[nodiscard]] Octets make_frame(Bytes ethernet_header, Bytes ip_udp_header, uint16_t identification, Bytes payload);

[[nodiscard]] uint16_t source_port(Bytes ip_udp_header);

struct Datagram {
    uint16_t destination_port;
    Bytes payload;
};

// None for anything but a whole UDP datagram whose checksums are right.
[[nodiscard]] std::optional<Datagram> parse_frame(Bytes frame);

struct RtpPacket {
    uint8_t payload_type;
    uint16_t sequence;
    uint32_t ssrc;
    Bytes payload;
};

// RFC 3550, 5.1.
[[nodiscard]] std::optional<RtpPacket> parse_rtp(Bytes datagram);

}  // namespace gw::sim::dsp
