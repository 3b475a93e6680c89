// Conference commands. Conferences and participants are named by the DSP's own numbers.
#pragma once

#include "app/dspctl/conference.h"
#include "app/dspctl/mspcmds/command.h"

namespace gw::dspctl {

enum class ParticipantKind : uint8_t { kTdmSide = 0, kIpSide = 1, kNone = 2 };

// The answer's P1 is the number of what was created.
[[nodiscard]] MspCommand VCORE_CreateConf(ConferenceFlags flags);
[[nodiscard]] BuiltCommand VCORE_CreatePart(ParticipantKind kind, uint16_t conference, uint16_t time_slot);

[[nodiscard]] MspCommand VCORE_DestroyConf(uint16_t conference);
[[nodiscard]] MspCommand VCORE_DestroyPart(uint16_t channel, uint16_t conference);
[[nodiscard]] MspCommand VCORE_ConfSetDTS(uint16_t conference, const ConferenceSettings& settings);

[[nodiscard]] MspCommand VCORE_MuteParticipant(uint16_t channel, uint16_t conference, bool mute);
[[nodiscard]] MspCommand VCORE_HoldParticipant(uint16_t channel, uint16_t conference, HoldState state, uint16_t source);
[[nodiscard]] BuiltCommand VCORE_ConfSetPartDgain(uint16_t gain, uint16_t channel, uint16_t conference);

// A participant's automatic gain control; the one command here that goes to its own channel.
struct GainControl {
    struct Limits {
        int16_t highest = 80;
        int16_t lowest = -80;
    };
    uint16_t modes = 0x0202;
    std::array<uint16_t, 2> targets{176, 176};
    std::array<Limits, 2> limits{};
};
[[nodiscard]] BuiltCommand VCORE_PartAGCSET(const GainControl& control);

}  // namespace gw::dspctl
