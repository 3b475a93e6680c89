#include "app/callctl/voice/dsp_media.h"

#include <arpa/inet.h>

#include <bit>

#include "app/callctl/board/settings.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/dsp_srtp.h"
#include "app/callctl/voice/echo_canceller.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/streams.h"
#include "app/callctl/voice/voice_path.h"
#include "app/core/addressing.h"
#include "app/core/console/print.h"

namespace gw::callctl {
namespace {

using core::mt_printf;
using dspctl::accepted;

constexpr dspctl::PayloadDirection eDir = dspctl::PayloadDirection::kBoth;
constexpr dspctl::LoopbackType g_uiLBType = dspctl::LoopbackType::kJoin;

constexpr uint8_t kClearChannelPayloadType = 97;
constexpr uint8_t kDtmfInBand = 0;

// A ZT system opens each direction a little after its connect.
constexpr uint16_t kZtReceiveDelayTicks = 10;
constexpr uint16_t kZtTransmitDelayTicks = 20;

PerPort<bool> g_IPEnable;                   // the connection has its addresses
PerPort<std::optional<Port>> g_PotsEnable;  // the port of this board that the far party's address names
PerPort<bool> g_oSrtpConnected;             // the DSP has a key
PerPort<bool> g_oDtmfBypass;

// A clear channel runs as G.711 until both its directions are connected.
void set_codec(Port port, uint8_t codec) { set_payload_type(port, codec == kCodecClearChannel ? kCodecPcmu : codec); }

// What the DSP uses until a transmit command names an SSRC. It is counted little-endian, like the call id.
uint32_t default_ssrc(Port port) {
    const CallId id = g_dwCallID[port];
    std::array<uint8_t, 4> wire{};
    store_le32(wire.data(), (is_zt_system() ? std::rotl(id, 16) : id) + 1);
    return load_be32(wire.data());
}

// False when a ZT system's DSP refused it; each caller has its own line for that.
[[nodiscard]] bool change_ssrc(Port port, uint32_t ssrc) {
    set_ssrc(port, ssrc);
    return !is_zt_system() || accepted(dspctl::DCTL_SetRtpSsrcHeader(port, ssrc));
}

void address_connection(Port port, Leg leg, Endpoint source, Endpoint destination) {
    g_IPEnable[port] = true;
    const Endpoint far_party = far_party_of(port);
    log_trace("Port=%d, DestIP=%08x, DestUdpPort=%04x\n", port, htonl(far_party.address), htons(far_party.port));
    log_trace("Port=%d, ConnPort=%d, SrcPort=%04x\n", port, raw(leg), htons(source.port));
    if (!is_zt_system()) Set_PassThru_Cmd(port, Template::kVoicePathOff);

    const bool done = accepted(dspctl::DCTL_SetConnIpParams(port, connection_addresses(source, destination)));
    log_trace(done ? "DCTL_SetConnIpParams SUCCESS!!!\n" : "Error in sending Commands thru DCTL_SetConnIpParams\n");

    const MacAddress own = core::g_oMacAddress.load();
    const MacAddress relay = csp_getRelayMac();
    log_trace(">>>>>> DCTL_SetEthMac >>>>>>>\n");
    log_trace("Port=%d, SrcMac=%02x %02x %02x, DestMac=%02x %02x %02x \n", port, own[3], own[4], own[5], relay[3],
              relay[4], relay[5]);
    (void)dspctl::DCTL_SetEthMac(port, dspctl::CommandLevel::kConnection, own, relay);
}

void set_zt_coding(Port port, const ConnectCommand& command) {
    if (!accepted(dspctl::DCTL_SetPayloadType(port, command.codec, command.codec, eDir))) {
        log_error("Error in DCTL_SetPayloadType #######################\n");
    }
    set_payload_type(port, command.codec);
    if (!g_uSetCodecType[port] && command.codec != kCodecPcmu &&
        !accepted(dspctl::DCTL_SetCodecType(port, command.codec))) {
        log_trace("Error in DCTL_SetCodecType #####\r\n");
    }
    if (!accepted(dspctl::DCTL_SetPacketInterval(port, command.interval))) {
        log_error("Error in DCTL_SetPacketInterval #####\n");
    }
}

void first_connect(Port port, const ConnectCommand& command) {
    const Leg leg = command.stream.leg;
    if (!is_zt_system()) Set_PassThru_Cmd(port, Template::kVoicePathOff);
    const bool pages = command.is_paging() && command.transmits();
    address_connection(port, leg, board_endpoint(port, leg), pages ? command.far_party : relay_endpoint(port, leg));

    is_zt_system() ? set_zt_coding(port, command) : set_codec(port, command.codec);
    if (!g_uSetCodecType[port]) g_uSetCodecType[port] = command.codec;

    if (!command.transmits()) log_trace("SSRC >>>> 0x%08x\r\n", htonl(default_ssrc(port)));
    if (!change_ssrc(port, command.transmits() ? command.ssrc : default_ssrc(port))) {
        log_trace("Error in DCTL_SetRtpSsrcHeader ######################\r\n");
    }

    if (const auto* key = std::get_if<SrtpKey>(&command.protection); key != nullptr && is_zt_system()) {
        SetSrtpKey(port, *key);
        g_oSrtpConnected[port] = true;
    }
    Set_PassThru_Cmd(port, Template::kToneRelayOptions);
    start_echo_canceller(port);
    dctl_activateRtpChannel(port, command.codec);
}

void update_dsp_srtp(Port port, const Protection& protection) {
    // The other direction must not lose its protection because this one has no key.
    if (std::holds_alternative<MissingKey>(protection)) return;

    const auto* key = std::get_if<SrtpKey>(&protection);
    if (key == nullptr && g_oSrtpConnected[port]) {
        mt_printf("[ss] DCTL_Disable SRTP !!!!!\n");
        DCTL_Disable_SRTP(port);
    } else if (key != nullptr && !g_oSrtpConnected[port]) {
        mt_printf("[ss] DCTL_ReInit SRTP !!!!!\n");
        SetSrtpKey(port, *key);
        Set_PassThru_Cmd(port, Template::kAdaptiveJitterBuffer);
        Set_PassThru_Cmd(port, Template::kVoicePathOn);
    }
    g_oSrtpConnected[port] = key != nullptr;
}

void reconnect(Port port, const ConnectCommand& command) {
    if (command.transmits() && command.ssrc != default_ssrc(port)) {
        if (is_zt_system()) {
            mt_printf("[ss] SSRC Changed !!!.  (%08x->%08x)\n", htonl(default_ssrc(port)), htonl(command.ssrc));
        }
        if (!change_ssrc(port, command.ssrc)) log_trace("Error in DCTL_SetRtpSsrcHeader #################\r\n");
        if (!is_zt_system()) {
            Set_PassThru_Cmd(port, Template::kVoicePathOff);
            dctl_activateRtpChannel(port, command.codec);
        }
    }
    if (is_zt_system()) update_dsp_srtp(port, command.protection);
}

std::optional<Port> port_listening_on(uint16_t rtp_port) {
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        for (const Leg leg : kLegs) {
            if (board_endpoint(port, leg).port == rtp_port) return port;
        }
    }
    return std::nullopt;
}

// False when the port has its addresses already.
bool prepare_loop_end(Port port, Port other, const ConnectCommand& command) {
    if (g_IPEnable[port]) return false;

    address_connection(port, current_leg(port), {board_address(), far_party_of(other).port},
                       relay_endpoint(port, Leg::kFirst));
    Set_PassThru_Cmd(port, Template::kToneRelayOptions);
    set_loop_back_words(port, command.interval);
    Set_PassThru_Cmd(port, Template::kPacketOptions);

    g_uSetCodecType[port] = kCodecPcmu;
    set_payload_type(port, is_zt_system() ? command.codec : kCodecPcmu);
    set_ssrc(port, command.ssrc);
    Set_PassThru_Cmd(port, Template::kVoicePathOn);
    return true;
}

// Two ports are joined inside the DSP once each has had a command that names the other.
void loop_back(Port port, const ConnectCommand& command) {
    const std::optional<Port> other = port_listening_on(command.far_party.port);
    if (!other || *other == port) return;
    g_PotsEnable[port] = other;
    if (g_PotsEnable[*other] != port) return;
    if (!has_connection(*other)) {
        Dctl_Create_Channel(*other);
        log_trace("Process_GWLNK_Msg : Dctl_Create_Channel > DCTL_Loopback port=%d ****************************** \n",
                  *other);
    }

    const bool this_end = prepare_loop_end(port, *other, command);
    const bool other_end = prepare_loop_end(*other, port, command);
    if (!this_end && !other_end) return;

    log_trace("Process_GWLNK_Msg : DCTL_Loopback >>> ConId[%d]=%d, ConId[%d]=%d **************** \n", port,
              g_uiConId[port].load(), *other, g_uiConId[*other].load());
    (void)dspctl::DCTL_Loopback(port, *other, g_uiLBType);
}

void send_dtmf_transport(Port port, bool in_band) {
    Set_PassThru_Cmd(port, in_band ? Template::kDtmfBypass : Template::kDtmfRelay);
    Set_PassThru_Cmd(port, in_band ? Template::kDtmfDetectionOff : Template::kDtmfDetectionOn);
}

void set_dtmf_transport(Port port, std::optional<uint8_t> mode) {
    if (mode == kDtmfInBand && !g_oDtmfBypass[port]) {
        g_oDtmfBypass[port] = true;
        send_dtmf_transport(port, true);
    } else if (!mode || mode == kDtmfInBand) {
        Set_PassThru_Cmd(port, Template::kDtmfRelay);
    }
}

void open_direction(Port port, const ConnectCommand& command) {
    const Direction direction = command.stream.direction;
    if (is_zt_system() && !command.transmits()) {
        mute_for(port, direction, kZtReceiveDelayTicks);
    } else if (is_zt_system() && !is_connected(port, command.stream)) {
        mute_for(port, direction, kZtTransmitDelayTicks);
    } else {
        set_muted(port, direction, false);
    }
    set_packet_interval(port, command.interval);
    if (g_IPEnable[port]) Set_PassThru_Cmd(port, Template::kPacketOptions);
}

}  // namespace

void connect_dsp_media(Port port, const ConnectCommand& command) {
    if (command.is_loop_back()) {
        loop_back(port, command);
    } else if (!g_IPEnable[port]) {
        first_connect(port, command);
    } else {
        reconnect(port, command);
    }
    set_dtmf_transport(port, command.dtmf_mode);

    const bool new_codec = g_uSetCodecType[port] != command.codec;
    if (new_codec) Set_PassThru_Cmd(port, Template::kVoicePathOff);
    open_direction(port, command);
    if (new_codec) {
        set_codec(port, command.codec);
        g_uSetCodecType[port] = command.codec;
        dctl_activateRtpChannel(port, command.codec);
    }
}

void enter_clear_channel(Port port) {
    for (const Direction direction : kDirections) set_muted(port, direction, false);
    Set_PassThru_Cmd(port, Template::kPacketOptions);
    Set_PassThru_Cmd(port, Template::kClearChannelPayload);
    set_payload_type(port, kClearChannelPayloadType);
    Set_PassThru_Cmd(port, Template::kVoicePathOn);
    g_SetClearCodec[port] = true;
}

void leave_clear_channel(Port port) {
    g_SetClearCodec[port] = false;
    for (const Direction direction : kDirections) set_muted(port, direction, true);
    set_payload_type(port, kCodecPcmu);
    Set_PassThru_Cmd(port, Template::kPacketOptions);
}

void Set_Dtmf_Mode(Port port, IeList ies) {
    const auto mode = ies.u8(GWS_IE_DTMF_MODE);
    if (!mode) return;

    const auto lock = lock_calls();
    if (ensure_connection(port)) send_dtmf_transport(port, *mode == kDtmfInBand);
}

void Dev_Rtp_Band(Port port, IeList ies) {
    const auto named = SearchIE(ies, GWS_IE_CONNECT_PORT, 2);
    const bool receive = named && Direction{(*named)[1]} == Direction::kReceive;
    const uint8_t codec = ies.u8(GWS_IE_CODEC).value_or(g_oBaseCodec.load());
    const uint8_t interval = ies.u8(GWS_IE_PACKETIZATION).value_or(default_packetization(codec));

    const auto lock = lock_calls();
    if (!ensure_connection(port)) return;

    const bool new_codec = g_uSetCodecType[port] != codec;
    if (new_codec) Set_PassThru_Cmd(port, Template::kVoicePathOff);
    set_payload_type(port, codec);
    restart_direction(port, receive ? Direction::kReceive : Direction::kTransmit, interval);
    Set_PassThru_Cmd(port, Template::kPacketOptions);
    if (new_codec) {
        g_uSetCodecType[port] = codec;
        dctl_activateRtpChannel(port, codec);
    }
}

dspctl::ConnIpParams connection_addresses(Endpoint source, Endpoint destination) {
    return {htonl(destination.address), htons(destination.port), htonl(source.address), htons(source.port)};
}

void reset_dsp_media(Port port) {
    g_IPEnable[port] = false;
    g_PotsEnable[port].reset();
    g_oSrtpConnected[port] = false;
    g_oDtmfBypass[port] = false;
}

}  // namespace gw::callctl
