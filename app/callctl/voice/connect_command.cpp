#include "app/callctl/voice/connect_command.h"

#include "app/callctl/board/settings.h"
#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/voice_path.h"
#include "app/core/addressing.h"

namespace gw::callctl {
namespace {

constexpr uint32_t kNoSsrc = 0xFFFFFFFF;

uint8_t packet_interval(IeList ies, uint8_t codec) {
    if (const uint8_t given = ies.u8(GWS_IE_PACKETIZATION).value_or(0); given != 0) return given;
    return codec == kCodecPcmu || codec == kCodecPcma ? g_o711Packetizaton : g_oCompCodecPacketizaton;
}

}  // namespace

std::optional<uint32_t> ConnectCommand::known_ssrc() const {
    if (ssrc == 0 || ssrc == kNoSsrc) return std::nullopt;
    return ssrc;
}

// The KORB pages in 239.0.0.0/8 only; other groups are treated as hosts.
bool ConnectCommand::is_paging() const {
    const uint32_t first_octet = far_party.address >> 24;
    return first_octet == 239 || first_octet == 255;
}

bool ConnectCommand::is_loop_back() const { return far_party.address == board_address(); }

std::optional<Stream> parse_stream(IeList ies) {
    ByteReader in{SearchIE(ies, GWS_IE_CONNECT_PORT).value_or(Bytes{})};
    const Stream stream{Leg{in.u8()}, Direction{in.u8()}};
    if (stream.leg != Leg::kFirst && stream.leg != Leg::kSecond) return std::nullopt;
    if (stream.direction != Direction::kReceive && stream.direction != Direction::kTransmit) return std::nullopt;
    return stream;
}

std::optional<ConnectCommand> parse_connect(IeList ies) {
    const auto stream = parse_stream(ies);
    const auto address = ies.be32(GWS_IE_IP_ADDR);
    if (!stream || !address) return std::nullopt;

    ConnectCommand command;
    command.stream = *stream;
    command.far_party = {*address, ies.be16(GWS_IE_RTP_PORT).value_or(0)};
    command.far_mac =
        ies.mac(GWS_IE_MAC_ADDR).value_or(command.is_loop_back() ? core::g_oMacAddress.load() : MacAddress{});
    command.gain_level = ies.u8(GWS_IE_GAIN_LEVEL).value_or(0);
    command.codec = ies.u8(GWS_IE_CODEC).value_or(g_oBaseCodec.load());
    command.interval = packet_interval(ies, command.codec);
    command.ssrc = ies.be32(GWS_IE_SSRC).value_or(0);
    command.dtmf_mode = ies.u8(GWS_IE_DTMF_MODE);
    command.protection = choose_protection(ies, *address);
    return command;
}

}  // namespace gw::callctl
