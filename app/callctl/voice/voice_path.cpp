#include "app/callctl/voice/voice_path.h"

#include "app/callctl/board/settings.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/echo_canceller.h"
#include "app/callctl/voice/pass_through.h"

namespace gw::callctl {
namespace {

// The transmit word. Its high byte is the packet interval in ms; voice activity detection (bit 6) stays off.
constexpr uint16_t kTdmLaw = 0x0001;
constexpr uint16_t kFaxJitter = 0x0002;
constexpr uint16_t kTransmitMuted = 0x0008;
constexpr uint16_t kTransmitOptions = 0x0010;

// The receive word.
constexpr uint16_t kReceiveOptions = 0x7C00;
constexpr uint16_t kReceiveMuted = 0x8000;

// The tone-control word.
constexpr uint16_t kDetectDtmf = 0x0001;
constexpr uint16_t kDetectFaxTones = 0x0016;

constexpr uint8_t kRtpVersion2 = 0x80;
constexpr uint8_t kLoopBackInterval = 20;

PerPort<uint16_t> g_wPacket_Tx_Fifo4;
PerPort<uint16_t> g_wPacket_Rx_Fifo5;
PerPort<uint16_t> g_wPacket_PLC_Fifo8;  // 1: conceal lost packets
PerPort<uint16_t> g_wToneCtrl_Fifo4;

// The first two bytes of the RTP header and its SSRC, as little-endian words.
PerPort<uint16_t> g_wPacket_Codec_Fifo5;
PerPort<uint16_t> g_wPacket_Ssrc_Fifo9;
PerPort<uint16_t> g_wPacket_Ssrc_Fifo10;

// Ticks until the direction is switched on again.
PerPort<uint16_t> g_wTxDisabled;
PerPort<uint16_t> g_wRxDisabled;

uint16_t& mute_timer(Port port, Direction direction) {
    return direction == Direction::kTransmit ? g_wTxDisabled[port] : g_wRxDisabled[port];
}

uint16_t change_bits(uint16_t& word, uint16_t bits, bool on) {
    word = static_cast<uint16_t>(on ? word | bits : word & ~bits);
    return word;
}

uint16_t with_interval(uint16_t transmit_word, uint8_t milliseconds) {
    return static_cast<uint16_t>(milliseconds << 8 | (transmit_word & 0xFF));
}

void patch_packet_options(Port port, DspCommand& command) {
    if (g_bNonAdaptJitterSet[port]) {
        change_bits(g_wPacket_Tx_Fifo4[port], kFaxJitter, true);
        g_wPacket_PLC_Fifo8[port] = 0;
    }
    command.parameters[0] = g_wPacket_Tx_Fifo4[port];
    if (is_zt_system()) change_bits(command.parameters[0], kTdmLaw, false);
    command.parameters[1] = g_wPacket_Rx_Fifo5[port];
    command.parameters[4] = g_wPacket_PLC_Fifo8[port];
}

}  // namespace

PerPort<std::optional<uint8_t>> g_uSetCodecType;
PerPort<bool> g_SetClearCodec;

DspCommand port_command(Port port, Template index) {
    DspCommand command = template_command(index);
    switch (index) {
        case Template::kVoicePathOn:
            command.parameters[1] = g_wPacket_Codec_Fifo5[port];
            command.parameters[5] = g_wPacket_Ssrc_Fifo9[port];
            command.parameters[6] = g_wPacket_Ssrc_Fifo10[port];
            break;
        case Template::kPacketOptions: patch_packet_options(port, command); break;
        case Template::kDtmfDetectionOn:
        case Template::kDtmfDetectionOff:
            command.parameters[0] =
                change_bits(g_wToneCtrl_Fifo4[port], kDetectDtmf, index == Template::kDtmfDetectionOn);
            break;
        case Template::kFaxToneDetectionOn:
        case Template::kFaxToneDetectionOff:
            command.parameters[0] =
                change_bits(g_wToneCtrl_Fifo4[port], kDetectFaxTones, index == Template::kFaxToneDetectionOn);
            break;
        default: break;
    }
    return command;
}

void set_payload_type(Port port, uint8_t payload_type) {
    g_wPacket_Codec_Fifo5[port] = static_cast<uint16_t>(payload_type << 8 | kRtpVersion2);
}

void set_ssrc(Port port, uint32_t ssrc) {
    std::array<uint8_t, 4> wire{};
    store_be32(wire.data(), ssrc);
    ByteReader words{wire};
    g_wPacket_Ssrc_Fifo9[port] = words.le16();
    g_wPacket_Ssrc_Fifo10[port] = words.le16();
}

void set_muted(Port port, Direction direction, bool muted) {
    if (direction == Direction::kTransmit) {
        change_bits(g_wPacket_Tx_Fifo4[port], kTransmitMuted, muted);
    } else {
        change_bits(g_wPacket_Rx_Fifo5[port], kReceiveMuted, muted);
    }
}

void set_packet_interval(Port port, uint8_t milliseconds) {
    g_wPacket_Tx_Fifo4[port] = with_interval(g_wPacket_Tx_Fifo4[port] | g_TDMCodec, milliseconds);
}

void mute_both_directions(Port port) {
    g_wPacket_Tx_Fifo4[port] = kTransmitOptions | kTransmitMuted;
    g_wPacket_Rx_Fifo5[port] = kReceiveOptions | kReceiveMuted;
}

void restart_direction(Port port, Direction direction, uint8_t milliseconds) {
    if (direction == Direction::kReceive) {
        g_wPacket_Rx_Fifo5[port] = kReceiveOptions;
    } else {
        g_wPacket_Tx_Fifo4[port] = with_interval(kTransmitOptions | g_TDMCodec, milliseconds);
    }
}

void set_loop_back_words(Port port, uint8_t milliseconds) {
    g_wPacket_Tx_Fifo4[port] =
        with_interval(kTransmitOptions | g_TDMCodec, is_zt_system() ? milliseconds : kLoopBackInterval);
    g_wPacket_Rx_Fifo5[port] = kReceiveOptions;
    g_wPacket_PLC_Fifo8[port] = 1;
}

void mute_for(Port port, Direction direction, uint16_t ticks) {
    set_muted(port, direction, true);
    mute_timer(port, direction) = ticks;
}

void run_mute_timers(Port port) {
    for (const Direction direction : {Direction::kTransmit, Direction::kReceive}) {
        uint16_t& ticks = mute_timer(port, direction);
        if (ticks == 0 || --ticks != 0) continue;
        set_muted(port, direction, false);
        Set_PassThru_Cmd(port, Template::kPacketOptions);
    }
}

void dctl_activateRtpChannel(Port port, uint8_t codec) {
    if (codec == kCodecG722) Set_PassThru_Cmd(port, Template::kG722Payload);
    Set_PassThru_Cmd(port, Template::kVoicePathOn);
}

void reset_voice_path(Port port) {
    mute_both_directions(port);
    set_payload_type(port, kCodecPcmu);
    set_ssrc(port, 0);
    g_wPacket_PLC_Fifo8[port] = 1;
    g_wToneCtrl_Fifo4[port] = kDetectDtmf | kDetectFaxTones;
    g_wTxDisabled[port] = 0;
    g_wRxDisabled[port] = 0;
    g_uSetCodecType[port].reset();
    g_SetClearCodec[port] = false;
}

}  // namespace gw::callctl
