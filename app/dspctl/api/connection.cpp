// Creating, enabling, disabling and destroying a connection.
#include "app/dspctl/api/connection.h"

#include "app/dspctl/api/call.h"
#include "app/dspctl/api/voice_state.h"
#include "app/dspctl/mspcmds/device.h"
#include "app/dspctl/mspcmds/voice.h"

namespace gw::dspctl {
namespace {

// ---- Creation

// Whatever the DSP answers, the creation goes on.
Step enable_multi_commands(VcoreRequest& request, const Handler& then) {
    const SDevice& device = request.device();
    if (device.settings.multi_command || device.info.interface_type == InterfaceType::kPci) return then(request);

    const auto go_on = [then](VcoreRequest& answered) {
        answered.device().settings.multi_command = true;
        return then(answered);
    };
    return send(VCORE_EnableMultiCmds(true), go_on, go_on);
}

Step enable_spu_features(VcoreRequest& request, const Handler& then) {
    if (request.device().settings.spu_features != SpuFeatures::kNotAsked) return then(request);

    const auto go_on = [then](VcoreRequest& answered) {
        answered.device().settings.spu_features = answered.status == 0 ? SpuFeatures::kEnabled : SpuFeatures::kRefused;
        return then(answered);
    };
    return send(VCORE_SPUFeatureControl(), go_on, go_on);
}

VcoreChannel* VCORE_InitChannel(SDevice& device, uint16_t id, const NewConnection& connection) {
    VcoreChannel* channel = DMGR_AddChnl(device, id, connection.id);
    if (channel == nullptr) return nullptr;
    channel->callback = connection.callback;
    channel->time_slot = connection.time_slot;
    channel->params = connection.params;
    channel->participant = connection.participant;
    if (connection.participant != ParticipantKind::kNone) {
        channel->conference = DMGR_GetConfById(connection.conference);
        channel->conference->participants.push_back(connection.id);
    }
    return channel;
}

Step set_up_channel(VcoreRequest& request) {
    if (const SVoIPChnlParams* voip = request.channel().voip()) {
        return send_together({VCORE_VoipVceopt(voip->stVceParams), VCORE_VoipVopena(voip->stVopena),
                              VCORE_VoipJbopt(voip->jitter_buffer), VCORE_VoipDgain(voip->gain),
                              VCORE_SetToneCtrlOptions(voip->tone_control), VCORE_VoipDtmfOpt(voip->dtmf),
                              VCORE_SetToneRelayOptions(voip->tone_relay)});
    }
    if (const SFoIPChnlParams* foip = request.channel().foip()) {
        return send_together({VCORE_SetFaxOptions(foip->fax_options), VCORE_SetFaxLvl(foip->fax_level)});
    }
    return finish();
}

// ---- Destruction

Step destroy_on_dsp(VcoreRequest& request) {
    const VcoreChannel& channel = *request.home;
    if (channel.conference != nullptr) {
        UT_VxLog(kCoreLog, kDebug, "VCORE_DestroyParticipant->Dev-%u,Ch-%u\n", request.device().id, channel.id);
        return send(VCORE_DestroyPart(channel.id, channel.conference->index));
    }
    UT_VxLog(kCoreLog, kDebug, "VCORE_DestroyChannel->Dev-%u,Ch-%u\n", request.device().id, channel.id);
    return send(VCORE_DestroyChannel(channel.id));
}

Step VCORE_DestroyConnection(VcoreRequest& request) {
    if (!request.channel().on_dsp) return finish();
    return close_voice(request,
                       [](VcoreRequest& closed) { return visit_channel(closed.device().supervisor, destroy_on_dsp); });
}

// ---- Enabling and disabling

Step open_voice_if_closed(VcoreRequest& request, bool enable) {
    VcoreChannel& channel = request.channel();
    if (channel.media()->voice_open()) return finish();
    if (channel.foip() != nullptr) return enable ? set_voice(request, VoiceOperation::kFax) : finish();

    const bool tdm_side = enable && channel.participant == ParticipantKind::kTdmSide;
    return set_voice(request, tdm_side ? VoiceOperation::kTdmParticipant : VoiceOperation::kRtp);
}

Step VCORE_ChngConnState(VcoreRequest& request, bool enable) {
    VcoreChannel& channel = request.channel();
    MediaParams* media = channel.media();
    if (media == nullptr) return finish(DCTL_ERR_UNSUPPORTED);

    const bool sends_packets = enable && channel.participant != ParticipantKind::kTdmSide;
    const IpService service = request.device().settings.ip_service;
    if (sends_packets && service == IpService::kNone) {
        return refuse(DCTL_ERR_IP_HEADER_NOT_SET, "VCORE_ChngConnState: IP or ALT Mode not defined\n");
    }
    if (sends_packets && service == IpService::kConfigured && !channel.ip_header_set) {
        return refuse(DCTL_ERR_IP_HEADER_NOT_SET, channel.voip() != nullptr
                                                      ? "VCORE_ChngConnState: IP Header is not set for RTP packets\n"
                                                      : "VCORE_ChngConnState: IP Header is not set for FoIP channel\n");
    }

    media->stVceParams.disabled = sends_packets ? 0 : 1;
    return send(VCORE_VoipVceopt(media->stVceParams),
                [enable](VcoreRequest& answered) { return open_voice_if_closed(answered, enable); });
}

}  // namespace

Step create_connection(VcoreRequest& request, const NewConnection& connection, const BuiltCommand& create,
                       const Handler& set_up) {
    // Another creation may have taken the id while this one was queued.
    if (DMGR_GetConnection(connection.id) != nullptr) return finish(DCTL_ERR_INVALID_CONNID);

    const auto register_channel = [connection, set_up](VcoreRequest& created) {
        const auto id = created.created_id();
        if (!id) return finish(DCTL_ERR_UNEXPECTED_RESPONSE);
        VcoreChannel* channel = VCORE_InitChannel(created.device(), *id, connection);
        return channel != nullptr ? move_to(*channel, set_up) : finish(kErrorBadDspId);
    };
    const Handler create_channel = [=](VcoreRequest&) { return send(create, register_channel); };
    return enable_multi_commands(request,
                                 [=](VcoreRequest& ready) { return enable_spu_features(ready, create_channel); });
}

int DCTL_CreateConnection(uint32_t device, uint32_t connection, ConnectionType type, uint16_t time_slot, uint8_t law,
                          DctlRequest request, DctlEventCallback callback) {
    ApiCall call{"DCTL_CreateConnection", request};
    call.require(DMGR_GetConnection(connection) == nullptr, DCTL_ERR_INVALID_CONNID, "Connection %u already exists\n",
                 connection);
    call.find_device(device);
    call.require_up("DCTL_CreateConnection: Device is not up\n");
    call.require(law < 2, DCTL_ERR_INVALID_PARAM, "DCTL_CreateConnection: Invalid ucAU_Law. \n");

    call.request().id = connection;
    call.request().level = CommandLevel::kConnection;
    return call.run([=](VcoreRequest& running) {
        return create_connection(running, {connection, time_slot, DMGR_GetChnlDefaults(type, law), callback},
                                 VCORE_CreateChannel(type, time_slot), set_up_channel);
    });
}

int DCTL_DestroyConnection(uint32_t connection, DctlRequest request) {
    ApiCall call{"DCTL_DestroyConnection", request};
    call.find_connection(connection, "DCTL_DestroyConnection: Invalid connection id\n");
    call.require_up("DCTL_DestroyConnection: Device is not up\n");
    if (!call.ok()) return call.status();

    // Speech that is under way would hold the queue for as long as it lasts.
    VcoreChannel& channel = call.channel();
    channel.playings.stopped = channel.playings.started;
    channel.recordings.stopped = channel.recordings.started;
    VCORE_RecPlayTerminator(channel);

    ++channel.destructions;
    call.request().destroys = true;
    call.request().on_end = [&channel](int status) {
        --channel.destructions;
        if (status == 0) VCORE_CloseChnl(channel);
    };
    return call.run(VCORE_DestroyConnection);
}

int DCTL_EnableConnection(uint32_t connection, DctlRequest request) {
    ApiCall call{"DCTL_EnableConnection", request};
    call.find_connection(connection, "DCTL_EnableConnection : Invalid connection id\n");
    call.require_up("DCTL_EnableConnection: Device not up\n");
    return call.run([](VcoreRequest& running) { return VCORE_ChngConnState(running, true); });
}

int DCTL_DisableConnection(uint32_t connection, DctlRequest request) {
    ApiCall call{"DCTL_DisableConnection", request};
    call.find_connection(connection, "DCTL_DisableConnection: Invalid connection id\n");
    call.require_up("DCTL_DisableConnection: Device is not up\n");
    return call.run([](VcoreRequest& running) { return VCORE_ChngConnState(running, false); });
}

}  // namespace gw::dspctl
