#include "app/dspctl/mspcmds/conference.h"

namespace gw::dspctl {

MspCommand VCORE_CreateConf(ConferenceFlags flags) {
    return supervisor_command(Function::kCreateConference, {low_word((flags[0] ? 1 : 0) | (flags[1] ? 2 : 0))});
}

BuiltCommand VCORE_CreatePart(ParticipantKind kind, uint16_t conference, uint16_t time_slot) {
    if (kind > ParticipantKind::kIpSide) return std::nullopt;
    return supervisor_command(Function::kCreateParticipant, {raw(kind), conference, time_slot});
}

MspCommand VCORE_DestroyConf(uint16_t conference) {
    return supervisor_command(Function::kDestroyConference, {conference});
}

MspCommand VCORE_DestroyPart(uint16_t channel, uint16_t conference) {
    return supervisor_command(Function::kDestroyParticipant, {channel, conference});
}

MspCommand VCORE_ConfSetDTS(uint16_t conference, const ConferenceSettings& settings) {
    MspCommand command = supervisor_command(Function::kConferenceSettings, {conference});
    for (const int16_t setting : settings) command.word(static_cast<uint16_t>(setting));
    return command;
}

MspCommand VCORE_MuteParticipant(uint16_t channel, uint16_t conference, bool mute) {
    return supervisor_command(Function::kMuteParticipant, {channel, conference, mute});
}

MspCommand VCORE_HoldParticipant(uint16_t channel, uint16_t conference, HoldState state, uint16_t source) {
    return supervisor_command(Function::kHoldParticipant, {channel, conference, raw(state), source});
}

BuiltCommand VCORE_ConfSetPartDgain(uint16_t gain, uint16_t channel, uint16_t conference) {
    if (gain > 5) return std::nullopt;
    return supervisor_command(Function::kParticipantGain, {gain, channel, conference});
}

BuiltCommand VCORE_PartAGCSET(const GainControl& control) {
    MspCommand command = channel_command(Function::kGainControl, {control.modes}).words(control.targets);
    for (const GainControl::Limits& limits : control.limits) {
        if (limits.lowest > limits.highest) return std::nullopt;
        command.word(static_cast<uint16_t>(limits.highest)).word(static_cast<uint16_t>(limits.lowest));
    }
    return command;
}

}  // namespace gw::dspctl
