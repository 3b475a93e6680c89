// A connection's codec, RTP stream and tones.
#include "app/dspctl/api/call.h"
#include "app/dspctl/api/voice_state.h"
#include "app/dspctl/mspcmds/voice.h"

namespace gw::dspctl {
namespace {

// The type is looked at when the request's turn comes, since a switch to fax may be queued before it.
template <typename Action>
Handler on_voice_connection(Action action) {
    return [action](VcoreRequest& request) {
        SVoIPChnlParams* voip = request.channel().voip();
        return voip != nullptr ? action(request, *voip) : finish(DCTL_ERR_UNSUPPORTED);
    };
}

void require_codec(ApiCall& call, const char* operation, uint32_t codec) {
    if (!call.ok()) return;
    const SDevice& device = call.device();
    call.require(device.config->codecs[codec].supported, DCTL_ERR_INVALID_PARAM,
                 "%s: Codec %u not supported on device %u of type %u\n", operation, codec, device.id,
                 device.info.device_type);
}

// The DSP chooses the codec by the payload type with which the voice is opened.
Step VCORE_SetCodecType(VcoreRequest& request, SVoIPChnlParams& voip, uint32_t codec) {
    if (request.channel().participant == ParticipantKind::kTdmSide) return finish(DCTL_ERR_INVALID_OPERATION);

    const uint8_t kept = std::exchange(voip.stVopena.uRtpHeaderPT, voip.payload_types[codec]);
    request.on_end = [&voip, codec, kept](int status) {
        if (status == 0) {
            voip.codec = codec;
        } else {
            voip.stVopena.uRtpHeaderPT = kept;
        }
    };
    if (!voip.voice_open()) return finish();

    const auto fall_back = [&voip, kept](VcoreRequest& refused) {
        voip.stVopena.uRtpHeaderPT = kept;
        const auto fail = [error = refused.status](VcoreRequest&) { return finish(error); };
        return set_voice(refused, VoiceOperation::kRtp, fail, fail);
    };
    return close_voice(request,
                       [=](VcoreRequest& closed) { return set_voice(closed, VoiceOperation::kRtp, {}, fall_back); });
}

Step VCORE_SetPayloadType(VcoreRequest& request, uint32_t codec, uint8_t payload_type, PayloadDirection direction) {
    const uint8_t dsp_code = request.device().config->codecs[codec].dsp_code;
    const MspCommand receive = VCORE_PlTypSet(dsp_code, payload_type, PayloadDirection::kReceive);
    if (direction == PayloadDirection::kReceive) return send(receive);

    const auto store = [=](VcoreRequest& answered) {
        if (SVoIPChnlParams* voip = answered.channel().voip()) voip->payload_types[codec] = payload_type;
        return finish();
    };
    const MspCommand transmit = VCORE_PlTypSet(dsp_code, payload_type, PayloadDirection::kTransmit);
    if (direction == PayloadDirection::kTransmit) return send(transmit, store);
    return send(transmit, [=](VcoreRequest&) { return send(receive, store); });
}

}  // namespace

int DCTL_SetCodecType(uint32_t connection, uint32_t codec, DctlRequest request) {
    ApiCall call{"DCTL_SetCodecType", request};
    call.find_connection(connection, "DCTL_SetCodecType:Invalid connection id\n");
    call.require_up("DCTL_SetCodecType: Device not up\n");
    call.require(codec < kCodecCount, DCTL_ERR_INVALID_PARAM, "DCTL_SetCodecType: Invalid codec vlue\n");
    require_codec(call, "DCTL_SetCodecType", codec);
    return call.run(on_voice_connection(
        [codec](VcoreRequest& running, SVoIPChnlParams& voip) { return VCORE_SetCodecType(running, voip, codec); }));
}

int DCTL_SetPacketInterval(uint32_t connection, uint8_t milliseconds, DctlRequest request) {
    ApiCall call{"DCTL_SetPacketInterval", request};
    call.find_connection(connection, "DCTL_SetPacketInterval:Invalid connection id %u\n");
    call.require_up("DCTL_SetPacketInterval: Device %u not up\n");
    if (!call.ok()) return call.status();

    const SVoIPChnlParams* voip = call.channel().voip();
    const bool suits_codec = voip == nullptr || call.device().config->codecs[voip->codec].allows(milliseconds);
    call.require((milliseconds == 5 || milliseconds % 10 == 0) && suits_codec, DCTL_ERR_INVALID_PARAM,
                 "DCTL_SetPacketInterval: Conn %u - Invalid Pkt. interval: %u\n", connection, milliseconds);
    return call.run(on_voice_connection([milliseconds](VcoreRequest& running, SVoIPChnlParams&) {
        return with_voice_stopped(running, [milliseconds](MediaParams& media) {
            media.stVceParams.packet_interval = milliseconds;
            return VCORE_VoipVceopt(media.stVceParams);
        });
    }));
}

int DCTL_SetPayloadType(uint32_t connection, uint32_t codec, uint8_t payload_type, PayloadDirection direction,
                        DctlRequest request) {
    ApiCall call{"DCTL_SetPayloadType", request};
    call.find_connection(connection, "DCTL_SetPayloadType:Invalid connection id\n");
    call.require_up("DCTL_SetPayloadType: Device not up\n");
    call.require(codec < kCodecCount, DCTL_ERR_INVALID_PARAM, "DCTL_SetPayloadType: Invalid Codec type,Codec = %u\n",
                 codec);
    call.require(direction <= PayloadDirection::kBoth, DCTL_ERR_INVALID_PARAM,
                 "DCTL_SetPayloadType: Invalid Dir,eDir = %d\n", raw(direction));
    require_codec(call, "DCTL_SetPayloadType", codec);
    return call.run(
        [=](VcoreRequest& running) { return VCORE_SetPayloadType(running, codec, payload_type, direction); });
}

int DCTL_SetRtpSsrcHeader(uint32_t connection, uint32_t ssrc, DctlRequest request) {
    ApiCall call{"DCTL_SetRtpSsrcHeader", request};
    call.find_connection(connection, "DCTL_SetRtpSsrcHeader:Invalid connection id\n");
    call.require_up("DCTL_SetRtpSsrcHeader: Device not up\n");
    return call.run(on_voice_connection([ssrc](VcoreRequest&, SVoIPChnlParams& voip) {
        voip.stVopena.uSSRC = ssrc;
        return send(VCORE_VoipVopena(voip.stVopena));
    }));
}

int DCTL_StartTone(uint32_t connection, uint8_t direction, uint32_t tone, uint32_t country, DctlRequest request) {
    const auto tables = DMGR_GetCountryDefaults(country);
    ApiCall call{"DCTL_StartTone", request};
    call.find_connection(connection, "DCTL_StartTone: Invalid connection id\n");
    call.require_up("DCTL_StartTone: Device is not up\n");
    call.require(tone < kToneCount, DCTL_ERR_INVALID_PARAM, "Invalid Tone ID %u\n", tone);
    call.require(direction < 2, DCTL_ERR_INVALID_PARAM, "Invalid Direction \n");
    call.require(tables.has_value(), DCTL_ERR_INVALID_PARAM, "Invalid Country Code \n");
    if (!call.ok()) return call.status();

    ToneGenParams definition = tables->tones[tone];
    definition.direction = direction;
    return call.run([definition](VcoreRequest&) { return send(VCORE_StartTonGen(definition)); });
}

int DCTL_StopTone(uint32_t connection, uint16_t parameter, DctlRequest request) {
    ApiCall call{"DCTL_StopTone", request};
    call.find_connection(connection, "DCTL_StopTone: Invalid connection id\n");
    call.require_up("DCTL_StopTone: Device is not up\n");
    return call.run([parameter](VcoreRequest&) { return send(VCORE_ToneOff(parameter)); });
}

int DCTL_EchoCancellorReset(uint32_t connection, DctlRequest request) {
    ApiCall call{"DCTL_EchoCancellorReset", request};
    call.find_connection(connection, "DCTL_EchoCancellorReset:Invalid connection id\n");
    call.require_up("DCTL_EchoCancellorReset: Device not up\n");
    return call.run(on_voice_connection(
        [](VcoreRequest&, SVoIPChnlParams& voip) { return send(VCORE_VoipEchoCancel(voip.echo_canceller)); }));
}

int DCTL_SendNteEvent(uint32_t connection, const NteEvent& event, DctlRequest request) {
    ApiCall call{"DCTL_SendNteEvent", request};
    call.find_connection(connection, "DCTL_SendNteEvent:Invalid connection id\n");
    call.require_up("DCTL_SendNteEvent: Device not up\n");
    return call.run(
        on_voice_connection([event](VcoreRequest&, SVoIPChnlParams&) { return send(VCORE_SendNteCmd(event)); }));
}

}  // namespace gw::dspctl
