// Conferences in the DSP. A participant is a connection: its id comes from the same range, and the connection
// operations apply to it. Call control uses none of this.
#pragma once

#include "app/dspctl/dctl.h"

namespace gw::dspctl {

// The DSP's firmware defines the meaning of both.
using ConferenceFlags = std::array<bool, 2>;
using ConferenceSettings = std::array<int16_t, 11>;

inline constexpr ConferenceSettings stConfParams_g{0, 60, -440, -320, 1000, 2, 0, 2, 100, 2, 200};

// Without settings the DSP keeps its own. When it refuses them, the conference exists and has to be destroyed.
[[nodiscard]] int DCTL_CreateConference(uint32_t device, uint32_t conference, ConferenceFlags flags,
                                        const std::optional<ConferenceSettings>& settings = stConfParams_g,
                                        DctlRequest request = {});

// Destroys its participants too.
[[nodiscard]] int DCTL_DestroyConference(uint32_t conference, DctlRequest request = {});

[[nodiscard]] int DCTL_CreateTdmSideParticipant(uint32_t conference, uint32_t participant, uint16_t time_slot,
                                                uint8_t law, DctlRequest request = {},
                                                DctlEventCallback callback = nullptr);
[[nodiscard]] int DCTL_CreateIpSideParticipant(uint32_t conference, uint32_t participant, DctlRequest request = {},
                                               DctlEventCallback callback = nullptr);

[[nodiscard]] inline int DCTL_DestroyParticipant(uint32_t participant, DctlRequest request = {}) {
    return DCTL_DestroyConnection(participant, request);
}
[[nodiscard]] inline int DCTL_EnableParticipant(uint32_t participant, DctlRequest request = {}) {
    return DCTL_EnableConnection(participant, request);
}
[[nodiscard]] inline int DCTL_DisableParticipant(uint32_t participant, DctlRequest request = {}) {
    return DCTL_DisableConnection(participant, request);
}

// `source` counts only for kHearsSource.
enum class HoldState : uint8_t { kReleased = 0, kHearsNothing = 1, kHearsSource = 2 };
[[nodiscard]] int DCTL_PutParticipantOnHold(uint32_t participant, HoldState state, uint32_t source,
                                            DctlRequest request = {});
[[nodiscard]] int DCTL_MuteParticipant(uint32_t participant, bool mute, DctlRequest request = {});

}  // namespace gw::dspctl
