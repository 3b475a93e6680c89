// Devices, their channels and their conferences. All of it is under the engine's lock (engine/engine.h).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "app/core/ut/list.h"
#include "app/core/ut/timers.h"
#include "app/dspctl/devices/defaults.h"
#include "app/dspctl/mspcmds/conference.h"
#include "app/dspctl/transport/gtl.h"

namespace gw::dspctl {

struct SConference;
struct SDevice;
struct VcoreRequest;

// Recordings or playings of a connection; they run and stop in the order in which they were started.
struct SpeechCounts {
    uint32_t started = 0;
    uint32_t stopped = 0;
};

// A connection, or a device's supervisor.
struct VcoreChannel {
    uint32_t connection = 0;  // for a supervisor, the device's id
    SDevice* device = nullptr;
    DctlEventCallback callback = nullptr;

    uint16_t id = kSupervisorChannel;  // the DSP's number
    bool on_dsp = true;                // false once a failed switch to fax has left the connection without a channel
    uint16_t time_slot = 0;
    ChannelParams params;
    unsigned destructions = 0;  // accepted and not yet ended; meanwhile nothing else is accepted

    core::UT_List<std::shared_ptr<VcoreRequest>> requests;
    uint8_t sequence = 1;  // the Index of the next message; never 0
    core::UT_TimerHandle response_timer = core::UT_CreateTimer();
    uintptr_t timer_ticket = 0;  // names the wait that the timer runs for; 0 when there is none

    // Collected by DCTL_SetConnDestIpUdp and DCTL_SetConnSrcUdp.
    ConnIpParams addresses;
    bool ip_header_set = false;

    ParticipantKind participant = ParticipantKind::kNone;
    SConference* conference = nullptr;
    SpeechCounts recordings;
    SpeechCounts playings;

    [[nodiscard]] bool is_supervisor() const { return id == kSupervisorChannel; }

    // Null when the connection is of another type.
    [[nodiscard]] SVoIPChnlParams* voip() { return std::get_if<SVoIPChnlParams>(&params); }
    [[nodiscard]] SFoIPChnlParams* foip() { return std::get_if<SFoIPChnlParams>(&params); }
    [[nodiscard]] MediaParams* media() { return voip() != nullptr ? static_cast<MediaParams*>(voip()) : foip(); }
};

struct SConference {
    uint32_t id = 0;
    uint16_t index = 0;  // the DSP's number
    SDevice* device = nullptr;
    std::vector<uint32_t> participants;  // connection ids
};

enum class DeviceState : uint8_t {
    kNotBooted = 0,
    kReadyForDump = 1,
    kBooting = 2,
    kUp = 3,
    kClosing = 4,
    kMacAssigned = 5,
};

enum class SpuFeatures : uint8_t { kNotAsked, kEnabled, kRefused };
enum class IpService : uint8_t { kNone, kConfigured, kAlternateHeader };
enum class AddressMode : uint8_t { kNone, kSeveral, kOne };

// What the running firmware has been told.
struct DeviceSettings {
    bool multi_command = false;
    SpuFeatures spu_features = SpuFeatures::kNotAsked;
    bool ethernet_header_set = false;
    IpService ip_service = IpService::kNone;
    AddressMode address_mode = AddressMode::kNone;
    uint32_t address = 0;  // network order
};

inline constexpr size_t kMaxConferences = 64;

struct SDevice {
    uint32_t id = 0;
    GtlDeviceInfo info;
    const SDeviceConfig* config = nullptr;
    DeviceState state = DeviceState::kNotBooted;

    VcoreChannel supervisor;              // its callback is the device's
    std::vector<VcoreChannel*> channels;  // by the DSP's number; null when free
    std::array<std::unique_ptr<SConference>, kMaxConferences> conferences;

    DeviceSettings settings;

    // Every connection of the device, with or without a channel on the DSP.
    std::vector<std::unique_ptr<VcoreChannel>> connections;
};

}  // namespace gw::dspctl
