// Loops inside the DSP. One that joins two connections runs on the first and then visits the second.
#include "app/dspctl/api/call.h"
#include "app/dspctl/api/voice_state.h"
#include "app/dspctl/mspcmds/voice.h"

namespace gw::dspctl {
namespace {

constexpr uint8_t kPayloadPcmu = 0;
constexpr uint8_t kPayloadPcma = 8;

bool needs_partner(LoopbackType type) {
    return type >= LoopbackType::kJoin && type <= LoopbackType::kUnjoinG711 && type != LoopbackType::kOff;
}

// The partner is looked up anew for each step: it can be destroyed or switched to fax at any time in between.
VcoreChannel* partner_of(const VcoreChannel& channel, uint32_t id) {
    VcoreChannel* partner = DMGR_GetConnection(id);
    const bool fits = partner != nullptr && partner != &channel && partner->device == channel.device && partner->on_dsp;
    return fits ? partner : nullptr;
}

Handler then_on_partner(uint32_t id, const Handler& action) {
    return [id, action](VcoreRequest& request) {
        VcoreChannel* partner = partner_of(*request.home, id);
        if (partner == nullptr) return finish(DCTL_ERR_INVALID_CONNID);
        return visit_channel(*partner, [action](VcoreRequest& arrived) {
            return arrived.channel().voip() != nullptr ? action(arrived) : finish(DCTL_ERR_INVALID_OPERATION);
        });
    };
}

Step join(const VcoreChannel& partner, LoopbackType type) {
    const auto second_leg = [type](VcoreRequest& request) { return send(VCORE_VoIPLoopback(type, request.home->id)); };
    return send(VCORE_VoIPLoopback(type, partner.id), then_on_partner(partner.connection, second_leg));
}

Step join_g711(const VcoreChannel& partner) {
    const Handler redirect = [slot = partner.time_slot](VcoreRequest&) { return send(VCORE_ThcRedirectRx(slot)); };
    const auto second_leg = [redirect](VcoreRequest&) {
        return send(VCORE_ThcModeEnable(), [redirect](VcoreRequest&) { return leave(redirect); });
    };
    return send(VCORE_ThcModeEnable(), then_on_partner(partner.connection, second_leg));
}

Step unjoin_g711(VcoreRequest& request, const VcoreChannel& partner) {
    const auto second_leg = [](VcoreRequest& arrived) { return set_voice(arrived, VoiceOperation::kClosed); };
    return set_voice(request, VoiceOperation::kClosed, then_on_partner(partner.connection, second_leg));
}

Step VCORE_Loopback(VcoreRequest& request, uint32_t second, LoopbackType type) {
    if (request.channel().voip() == nullptr) return finish(DCTL_ERR_INVALID_OPERATION);
    if (!needs_partner(type)) return send(VCORE_VoIPLoopback(type));

    const VcoreChannel* partner = partner_of(request.channel(), second);
    if (partner == nullptr) return finish(DCTL_ERR_INVALID_CONNID);
    switch (type) {
        case LoopbackType::kJoin:
        case LoopbackType::kJoinAlternate: return join(*partner, type);
        case LoopbackType::kJoinG711: return join_g711(*partner);
        case LoopbackType::kUnjoinG711: return unjoin_g711(request, *partner);
        default: return send(VCORE_VoIPLoopback(type));
    }
}

void require_voice(ApiCall& call, VcoreChannel& channel) {
    call.require(channel.voip() != nullptr, DCTL_ERR_INVALID_OPERATION, "DCTL_Loopback: Channel type is not VOIP\n");
}

void require_g711_pair(ApiCall& call, VcoreChannel& first, VcoreChannel& second) {
    constexpr int kError = DCTL_ERR_INVALID_OPERATION;
    const auto is_g711 = [](const MediaParams& media) {
        return media.stVopena.uRtpHeaderPT == kPayloadPcmu || media.stVopena.uRtpHeaderPT == kPayloadPcma;
    };
    const MediaParams& one = *first.media();
    const MediaParams& other = *second.media();
    call.require(one.voice_open() && other.voice_open(), kError,
                 "Exiting DCTL_Loopback FAILED VOPENA Disabled,ConnId1 = %u, ConnId2 = %u, Status = %d\n",
                 first.connection, second.connection, kError);
    call.require(one.stVceParams.law == other.stVceParams.law && is_g711(one) && is_g711(other), kError,
                 "Exiting DCTL_Loopback FAILED, Payload type is not G711 ,ConnId1 = %u, ConnId2 = %u, Status = %d\n",
                 first.connection, second.connection, kError);
}

}  // namespace

int DCTL_Loopback(uint32_t first, uint32_t second, LoopbackType type, DctlRequest request) {
    ApiCall call{"DCTL_Loopback", request};
    const auto require_known = [&](const VcoreChannel* channel) {
        call.require(channel != nullptr, DCTL_ERR_INVALID_CONNID, "Loopback %u & %u: Invalid ConnId", first, second);
    };
    require_known(DMGR_GetConnection(first));
    call.find_connection(first, "Invalid Conn id %u\n");
    call.require_up("DCTL_Loopback: Device is not up\n");
    if (call.ok()) require_voice(call, call.channel());

    if (call.ok() && needs_partner(type)) {
        VcoreChannel* partner = partner_of(call.channel(), second);
        require_known(partner);
        if (call.ok()) require_voice(call, *partner);
        if (call.ok() && type == LoopbackType::kJoinG711) require_g711_pair(call, call.channel(), *partner);
    }
    return call.run([=](VcoreRequest& running) { return VCORE_Loopback(running, second, type); });
}

}  // namespace gw::dspctl
