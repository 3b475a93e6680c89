#include "app/callctl/voice/streams.h"

#include <arpa/inet.h>

#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/multicast.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/connect_command.h"
#include "app/callctl/voice/dsp_media.h"
#include "app/callctl/voice/echo_canceller.h"
#include "app/callctl/voice/fax.h"
#include "app/callctl/voice/gain.h"
#include "app/callctl/voice/media_security.h"
#include "app/callctl/voice/packet_routing.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/tones.h"
#include "app/callctl/voice/voice_path.h"

namespace gw::callctl {
namespace {

// The far party of the port's latest connect; none since a tear-down.
PerPort<std::optional<Endpoint>> g_info_voice_channel;
PerPort<Leg> g_uConnectPort;

// By port, leg and direction.
PerPort<PerLeg<std::array<bool, 2>>> g_oConnectedRxTx;

bool& connected(Port port, Stream stream) {
    return g_oConnectedRxTx[port][index_of(stream.leg)][index_of(stream.direction)];
}

int connected_directions(Port port, Leg leg) {
    return int{connected(port, {leg, Direction::kReceive})} + int{connected(port, {leg, Direction::kTransmit})};
}

bool any_leg_connected(Port port, Direction direction) {
    return connected(port, {Leg::kFirst, direction}) || connected(port, {Leg::kSecond, direction});
}

// A connection has one set of addresses, so another far party or leg needs a new one.
bool replaces_call(Port port, const ConnectCommand& command) {
    const std::optional<Endpoint>& present = g_info_voice_channel[port];
    if (!present) return false;
    return (present->address != 0 && present->address != command.far_party.address) ||
           (present->port != 0 && present->port != command.far_party.port) ||
           g_uConnectPort[port] != command.stream.leg;
}

void set_gain(Port port, const ConnectCommand& command) {
    const bool is_new = !connected(port, command.stream);
    if (command.transmits()) {
        if (is_new) Set_PassThru_TxGain(port, command.gain_level, true);
    } else if (is_new || g_oCurrentGain[port] != command.gain_level) {
        Set_PassThru_Gain(port, command.gain_level);
    }
}

// False when the stream cannot have the protection that it asks for. What netfwd holds for the stream of another
// kind goes first, or it would go on protecting packets with keys that the far party no longer has.
bool protect(Port port, const ConnectCommand& command) {
    if (std::holds_alternative<MissingKey>(command.protection)) return false;

    const Endpoint destination = command.transmits() ? command.far_party : board_endpoint(port, command.stream.leg);
    const auto* esp = std::get_if<EspKey>(&command.protection);
    const auto* srtp = std::get_if<SrtpKey>(&command.protection);
    const bool relay_srtp = srtp != nullptr && !is_zt_system() && !command.is_loop_back();
    if (esp == nullptr) remove_ipsec(port, command.stream);
    if (!relay_srtp) remove_srtp_context(port, command.stream);

    if (esp != nullptr) return va_SetupIpsec(port, command.stream, destination, *esp);
    if (relay_srtp) return set_up_srtp(port, command.stream, {destination, command.known_ssrc(), *srtp});
    return true;
}

void join_paging_group(Port port, const ConnectCommand& command) {
    Multicast_Membership_Drop_Add(htonl(command.far_party.address));
    if (!command.transmits()) SetReceiveMulticast(command.far_party.address);
    csp_allocRelay_MC(port, command.far_party, command.stream);
}

// The nodes come last, so that no packet passes without its protection. False when it cannot have that.
bool set_up_relay(Port port, const ConnectCommand& command) {
    va_updateRelay(port, command.stream, std::nullopt);
    if (!protect(port, command)) {
        log_always("Port %d, leg %d, %s: media security failed, the stream stays closed\n", port,
                   raw(command.stream.leg), command.transmits() ? "TX" : "RX");
        return false;
    }
    if (command.is_paging()) {
        join_paging_group(port, command);
        if (command.transmits()) return true;  // the DSP sends to the group itself
    }

    log_trace("001 uiRTPSSRC : %08x oRxTx : %d\r\n", command.ssrc, raw(command.stream.direction));
    const bool filtered = !command.transmits() && !g_bNonAdaptJitterSet[port];
    va_updateRelay(port, command.stream,
                   FarParty{command.far_party, command.far_mac, filtered ? command.known_ssrc() : std::nullopt});
    return true;
}

void release_stream(Port port, Stream stream) {
    va_updateRelay(port, stream, std::nullopt);
    remove_ipsec(port, stream);
}

void mute_if_last(Port port, Direction direction) {
    if (any_leg_connected(port, direction) || !has_connection(port)) return;
    set_muted(port, direction, true);
    Set_PassThru_Cmd(port, Template::kPacketOptions);
}

}  // namespace

void Dev_Connect_Voice(Port port, IeList ies) {
    const auto lock = lock_calls();
    if (t38_switch_requested(port)) return;
    const auto command = parse_connect(ies);
    if (!command) return;

    const bool replaces = replaces_call(port, *command);
    if (is_zt_system() && (command->transmits() || replaces)) Dctl_Stop_Tone(port);
    if (replaces) Dctl_Destroy_Channel(port);
    if (!ensure_connection(port)) return;

    if (!g_info_voice_channel[port]) mute_both_directions(port);
    g_info_voice_channel[port] = command->far_party;
    g_uConnectPort[port] = command->stream.leg;

    set_gain(port, *command);
    if (!set_up_relay(port, *command) && command->is_paging() && command->transmits()) {
        // Paging needs no node of its own: another port's generator would put the packets on the LAN.
        connected(port, command->stream) = false;
        return mute_if_last(port, Direction::kTransmit);
    }
    if (!is_zt_system() && connected(port, command->stream) && g_uSetCodecType[port] == command->codec) return;

    connect_dsp_media(port, *command);
    connected(port, command->stream) = true;
    if (command->codec == kCodecClearChannel && connected_directions(port, command->stream.leg) == 2) {
        enter_clear_channel(port);
    }
}

void Dev_Disconnect_Voice(Port port, IeList ies) {
    const auto stream = parse_stream(ies);
    if (!stream) return;

    const auto lock = lock_calls();
    connected(port, *stream) = false;
    mute_if_last(port, stream->direction);

    const bool was_last =
        !any_leg_connected(port, Direction::kReceive) && !any_leg_connected(port, Direction::kTransmit);
    if (was_last && g_SetClearCodec[port]) leave_clear_channel(port);
    release_stream(port, *stream);

    if (is_zt_system()) {
        csp_freeRelay_MC(port);
        if (was_last) Dctl_Destroy_Channel(port);
    } else if (connected_directions(port, stream->leg) == 0) {
        remove_srtp(port, stream->leg, SrtpRemoval::kDisconnect);
    }
}

Leg current_leg(Port port) { return g_uConnectPort[port]; }

bool is_voice_connected(Port port) {
    const auto lock = lock_calls();
    return g_info_voice_channel[port].has_value();
}

bool is_connected(Port port, Stream stream) { return connected(port, stream); }

Endpoint far_party_of(Port port) { return g_info_voice_channel[port].value_or(Endpoint{}); }

void release_streams(Port port) {
    for (const Leg leg : kLegs) {
        for (const Direction direction : kDirections) release_stream(port, {leg, direction});
        remove_srtp(port, leg, SrtpRemoval::kTearDown);
    }
    csp_freeRelay_MC(port);
}

void reset_streams(Port port) {
    g_info_voice_channel[port].reset();
    g_uConnectPort[port] = Leg::kFirst;
    g_oConnectedRxTx[port] = {};
}

}  // namespace gw::callctl
