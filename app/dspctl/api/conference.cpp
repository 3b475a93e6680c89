// A conference or a participant can go away while a request for it is queued, so handlers look them up by id. Neither
// goes away while a request holds the supervisor's queue.
#include "app/dspctl/conference.h"

#include "app/dspctl/api/call.h"
#include "app/dspctl/api/connection.h"
#include "app/dspctl/api/voice_state.h"
#include "app/dspctl/mspcmds/voice.h"

namespace gw::dspctl {
namespace {

Step VCORE_CreateConference(uint32_t id, ConferenceFlags flags, const std::optional<ConferenceSettings>& settings) {
    if (DMGR_GetConfById(id) != nullptr) return finish(DCTL_ERR_INVALID_CONF_ID);
    return send(VCORE_CreateConf(flags), [=](VcoreRequest& created) {
        const auto index = created.created_id();
        if (!index) return finish(DCTL_ERR_UNEXPECTED_RESPONSE);
        if (DMGR_AddConf(created.device(), *index, id) == nullptr) return finish(kErrorBadDspId);
        return settings ? send(VCORE_ConfSetDTS(*index, *settings)) : finish();
    });
}

// ---- Destruction: one participant after the other, then the conference

Step VCORE_DestroyConference(VcoreRequest& request);

const VcoreChannel* find_participant(uint32_t id) {
    const VcoreChannel* channel = DMGR_GetConnection(id);
    return channel != nullptr && channel->conference != nullptr ? channel : nullptr;
}

Step destroy_participant(VcoreRequest& request, uint32_t id) {
    const VcoreChannel* participant = find_participant(id);
    if (participant == nullptr || participant->conference->id != request.id) return VCORE_DestroyConference(request);
    return send(VCORE_DestroyPart(participant->id, participant->conference->index), [id](VcoreRequest& destroyed) {
        VCORE_CloseChnl(*DMGR_GetConnection(id));
        return VCORE_DestroyConference(destroyed);
    });
}

// The request moves instead of visiting: a participant's own requests may be waiting for the supervisor.
Step silence_participant(VcoreRequest& request) {
    return close_voice(request, [id = request.channel().connection](VcoreRequest& closed) {
        return move_to(closed.device().supervisor, [id](VcoreRequest& back) { return destroy_participant(back, id); });
    });
}

Step VCORE_DestroyConference(VcoreRequest& request) {
    const SConference* conference = DMGR_GetConfById(request.id);
    if (conference == nullptr) return finish(DCTL_ERR_INVALID_CONNID);
    if (!conference->participants.empty()) {
        return move_to(*DMGR_GetConnection(conference->participants.front()), silence_participant);
    }
    return send(VCORE_DestroyConf(conference->index), [index = conference->index](VcoreRequest& destroyed) {
        DMGR_RemoveConf(destroyed.device(), index);
        return finish();
    });
}

// ---- Participants

Step set_up_participant(VcoreRequest& request) {
    MediaParams& media = *request.channel().media();
    if (request.channel().participant == ParticipantKind::kTdmSide) {
        media.stVopena.uVoiceOperation = VoiceOperation::kTdmParticipant;
    }
    return send_together({VCORE_PartAGCSET({}), VCORE_VoipVceopt(media.stVceParams), VCORE_VoipVopena(media.stVopena)});
}

int APPITF_CreateParticipant(const NewConnection& participant, uint8_t law, DctlRequest request) {
    ApiCall call{"APPITF_CreateParticipant", request};
    call.require(DMGR_GetConnection(participant.id) == nullptr, DCTL_ERR_INVALID_CONNID,
                 "Connection %u already exists\n", participant.id);
    call.find_conference(participant.conference, DCTL_ERR_INVALID_CONF_ID, "Invalid Conference id :%d\n");
    call.require_up("APPITF_CreateParticipant: Device is not up\n");
    call.require(law < 2, DCTL_ERR_INVALID_PARAM, "APPITF_CreateParticipant: Invalid ucAU_Law. \n");

    call.request().id = participant.id;
    call.request().level = CommandLevel::kConnection;
    return call.run([participant](VcoreRequest& running) {
        const SConference* conference = DMGR_GetConfById(participant.conference);
        if (conference == nullptr) return finish(DCTL_ERR_INVALID_CONF_ID);
        const BuiltCommand create = VCORE_CreatePart(participant.participant, conference->index, participant.time_slot);
        return create_connection(running, participant, create, set_up_participant);
    });
}

// Commands about a participant go to the supervisor.
template <typename Build>
int command_participant(ApiCall& call, uint32_t id, Build build) {
    const VcoreChannel* participant = find_participant(id);
    call.require(participant != nullptr, DCTL_ERR_INVALID_CONNID, "Invalid participant id: Not a Participant\n");
    if (!call.ok()) return call.status();
    call.find_device(participant->device->id);
    call.require_up("Device is not up\n");

    call.request().id = id;
    call.request().level = CommandLevel::kConnection;
    return call.run([id, build](VcoreRequest&) {
        const VcoreChannel* still_there = find_participant(id);
        return still_there != nullptr ? build(*still_there) : finish(DCTL_ERR_INVALID_CONNID);
    });
}

}  // namespace

int DCTL_CreateConference(uint32_t device, uint32_t conference, ConferenceFlags flags,
                          const std::optional<ConferenceSettings>& settings, DctlRequest request) {
    ApiCall call{"DCTL_CreateConference", request};
    call.find_device(device);
    call.require_up("DCTL_CreateConference: Device is not up.\n", DCTL_ERR_DEVICE_STATE);
    call.require(DMGR_GetConfById(conference) == nullptr, DCTL_ERR_INVALID_CONF_ID, "Conference already exists.\n");

    call.request().id = conference;
    call.request().level = CommandLevel::kConference;
    return call.run([=](VcoreRequest&) { return VCORE_CreateConference(conference, flags, settings); });
}

int DCTL_DestroyConference(uint32_t conference, DctlRequest request) {
    ApiCall call{"DCTL_DestroyConference", request};
    call.find_conference(conference, DCTL_ERR_INVALID_CONNID, "Invalid conference id\n");
    call.require_up("DCTL_DestroyConference: Device is not up\n");
    return call.run(VCORE_DestroyConference);
}

int DCTL_CreateTdmSideParticipant(uint32_t conference, uint32_t participant, uint16_t time_slot, uint8_t law,
                                  DctlRequest request, DctlEventCallback callback) {
    const ChannelParams params = DMGR_GetChnlDefaults(ConnectionType::kVoip, law);
    return APPITF_CreateParticipant({participant, time_slot, params, callback, ParticipantKind::kTdmSide, conference},
                                    law, request);
}

int DCTL_CreateIpSideParticipant(uint32_t conference, uint32_t participant, DctlRequest request,
                                 DctlEventCallback callback) {
    const uint8_t law = VoiceOptions{}.law;
    const ChannelParams params = DMGR_GetChnlDefaults(ConnectionType::kVoip, law);
    return APPITF_CreateParticipant({participant, 0, params, callback, ParticipantKind::kIpSide, conference}, law,
                                    request);
}

int DCTL_PutParticipantOnHold(uint32_t participant, HoldState state, uint32_t source, DctlRequest request) {
    ApiCall call{"DCTL_PutParticipantOnHold", request};
    const bool has_source = state == HoldState::kHearsSource;
    call.require(state <= HoldState::kHearsSource, DCTL_ERR_INVALID_PARAM,
                 "DCTL_PutParticipantOnHold:Invalid Hold State\n");
    call.require(!has_source || source != participant, DCTL_ERR_INVALID_PARAM,
                 "DCTL_PutParticipantOnHold:ParticipantId to be hold is same as Src Part id \n");

    return command_participant(call, participant, [=](const VcoreChannel& held) {
        const VcoreChannel* heard = has_source ? find_participant(source) : &held;
        if (heard == nullptr || heard->conference != held.conference) {
            return refuse(DCTL_ERR_INVALID_CONNID, "Invalid source participant id\n");
        }
        return send(VCORE_HoldParticipant(held.id, held.conference->index, state, has_source ? heard->id : 0));
    });
}

int DCTL_MuteParticipant(uint32_t participant, bool mute, DctlRequest request) {
    ApiCall call{"DCTL_MuteParticipant", request};
    return command_participant(call, participant, [mute](const VcoreChannel& channel) {
        return send(VCORE_MuteParticipant(channel.id, channel.conference->index, mute));
    });
}

}  // namespace gw::dspctl
