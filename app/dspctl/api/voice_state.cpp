#include "app/dspctl/api/voice_state.h"

#include "app/dspctl/mspcmds/voice.h"

namespace gw::dspctl {

Step set_voice(VcoreRequest& request, VoiceOperation operation, Handler then, Handler otherwise) {
    VoiceOpen& open = request.channel().media()->stVopena;
    open.uVoiceOperation = operation;
    return send(VCORE_VoipVopena(open), std::move(then), std::move(otherwise));
}

Step close_voice(VcoreRequest& request, const Handler& then) {
    const MediaParams* media = request.channel().media();
    if (media == nullptr || !media->voice_open()) return then(request);
    return set_voice(request, VoiceOperation::kClosed, then);
}

Step with_voice_stopped(VcoreRequest& request, const std::function<BuiltCommand(MediaParams&)>& change) {
    MediaParams& media = *request.channel().media();
    if (!media.voice_open() || media.stVceParams.disabled == 1) return send(change(media));

    const auto reopen = [](VcoreRequest& changed) { return set_voice(changed, VoiceOperation::kRtp); };
    return close_voice(request, [=](VcoreRequest& closed) { return send(change(*closed.channel().media()), reopen); });
}

}  // namespace gw::dspctl
