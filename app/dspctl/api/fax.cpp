// T.38. The DSP cannot turn a voice channel into a fax channel, so a switch destroys the one and creates the other on
// the same time slot. It holds the connection's queue throughout, and visits the supervisor's for those two commands.
#include "app/dspctl/api/fax.h"

#include "app/dspctl/api/call.h"
#include "app/dspctl/api/voice_state.h"
#include "app/dspctl/mspcmds/device.h"
#include "app/dspctl/mspcmds/voice.h"

namespace gw::dspctl {
namespace {

Step send_setting(const char* handler, const char* name, const BuiltCommand& command, Handler then = {}) {
    if (!command) UT_ErrorLog(kCoreLog, "%s: Unable to send %s\n", handler, name);
    return send(command, std::move(then));
}

Step change_fax_settings(VcoreRequest& request, SFoIPChnlParams& foip, const T38Options& options) {
    const auto change_level = [&foip, level = options.level](VcoreRequest&) {
        if (std::exchange(foip.fax_level, level) == level) return finish();
        return send_setting("VCORE_SetT38Options", "FAXLVL", VCORE_SetFaxLvl(level));
    };
    if (std::exchange(foip.fax_options, options.options) == options.options) return change_level(request);
    return send_setting("VCORE_SetT38Options", "FAX_OPT", VCORE_SetFaxOptions(options.options), change_level);
}

Step VCORE_SetT38Options(VcoreRequest& request, const T38Options& options) {
    if (SVoIPChnlParams* voip = request.channel().voip()) {
        if (!options.keep_existing) {
            voip->fax_options = options.options;
            voip->fax_level = options.level;
        }
        voip->automatic_switch = options.automatic_switch;
        voip->switch_reasons = options.switch_reasons;
    }
    SFoIPChnlParams* foip = request.channel().foip();
    return foip != nullptr && !options.keep_existing ? change_fax_settings(request, *foip, options) : finish();
}

// ---- The switch

struct FaxSettings {
    FaxOptions options;
    uint8_t level;
};

void become_fax(VcoreChannel& channel, const FaxSettings& settings) {
    channel.params = DMGR_GetChnlDefaults(ConnectionType::kFoip, channel.media()->stVceParams.law);
    channel.media()->fax_options = settings.options;
    channel.media()->fax_level = settings.level;
    channel.sequence = 1;
    channel.ip_header_set = false;
    channel.addresses.destination_port = 0;
    channel.addresses.source_port = 0;
}

Step send_fax_settings(const FaxSettings& settings) {
    const auto send_level = [level = settings.level](VcoreRequest&) {
        return send_setting("VCORE_SwitchToT38", "FAXLVL", VCORE_SetFaxLvl(level));
    };
    return send_setting("VCORE_SwitchToT38", "FAX_OPT", VCORE_SetFaxOptions(settings.options), send_level);
}

Step adopt_fax_channel(VcoreRequest& request, const FaxSettings& settings) {
    VcoreChannel& channel = *request.home;
    const auto id = request.created_id();
    if (!id) return finish(DCTL_ERR_UNEXPECTED_RESPONSE);
    if (!DMGR_MoveChnl(channel, *id)) return finish(kErrorBadDspId);

    become_fax(channel, settings);
    UT_VxLog(kCoreLog, kDebug, "VCORE_SwitchToT38: Created MSP Chnl %d on Dev %u ConnId %u\n", channel.id,
             request.device().id, channel.connection);
    return leave([settings](VcoreRequest&) { return send_fax_settings(settings); });
}

Step replace_channel(VcoreRequest& request, const FaxSettings& settings) {
    return send(VCORE_DestroyChannel(request.home->id), [settings](VcoreRequest& destroyed) {
        DMGR_ReleaseChnl(*destroyed.home);
        return send(VCORE_CreateChannel(ConnectionType::kFoip, destroyed.home->time_slot),
                    [settings](VcoreRequest& created) { return adopt_fax_channel(created, settings); });
    });
}

}  // namespace

Step VCORE_SwitchToT38(VcoreRequest& request, const std::optional<T38Options>& options) {
    VcoreChannel& channel = request.channel();
    const SVoIPChnlParams* voip = channel.voip();
    if (voip == nullptr || !channel.on_dsp) {
        return refuse(DCTL_ERR_T38_SWITCH_NOT_ALLOWED, "VCORE_SwitchToT38: Channel Type Invalid\n");
    }
    if (channel.participant != ParticipantKind::kNone) {
        return refuse(DCTL_ERR_T38_SWITCH_NOT_ALLOWED,
                      "VCORE_SwitchToT38: Fax Switch not allowed on Conferenceparticipants\n");
    }

    const FaxSettings settings = options && !options->keep_existing ? FaxSettings{options->options, options->level}
                                                                    : FaxSettings{voip->fax_options, voip->fax_level};
    const Handler replace = [settings](VcoreRequest& arrived) { return replace_channel(arrived, settings); };
    return close_voice(request,
                       [replace](VcoreRequest& closed) { return visit_channel(closed.device().supervisor, replace); });
}

int DCTL_ConfigureT38Options(uint32_t connection, const T38Options& options, DctlRequest request) {
    ApiCall call{"DCTL_ConfigureT38Options", request};
    call.find_connection(connection, "DCTL_ConfigureT38Options: Invalid connection id\n");
    call.require_up("DCTL_ConfigureT38Options: Device is not up\n");
    return call.run([options](VcoreRequest& running) { return VCORE_SetT38Options(running, options); });
}

int DCTL_SwitchToT38(uint32_t connection, const std::optional<T38Options>& options, DctlRequest request) {
    ApiCall call{"DCTL_SwitchToT38", request};
    call.find_connection(connection, "Connection %u does not exist\n");
    call.require_up("DCTL_SwitchToT38: Device is not up\n");
    return call.run([options](VcoreRequest& running) { return VCORE_SwitchToT38(running, options); });
}

}  // namespace gw::dspctl
