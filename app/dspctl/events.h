// What the DSP reports unasked.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "common/bytes.h"

namespace gw::dspctl {

// Beside each code, the alternative of DctlEventData that comes with it.
enum DctlEventCode : uint32_t {
    DCTL_DEVICE_IND_EVENT = 0,         // DeviceEvent
    DCTL_TONE_DETECT_EVENT = 1,        // ToneDetectEvent
    DCTL_TONE_GEN_CMPLT_EVENT = 2,     // ConnectionEvent
    DCTL_IND_800F_EVENT = 3,           // ConnectionEvent
    DCTL_IND_800E_EVENT = 4,           // ConnectionEvent
    DCTL_IND_8027_EVENT = 5,           // ConnectionEvent
    DCTL_IND_801F_EVENT = 6,           // ConnectionEvent
    DCTL_IND_8020_EVENT = 7,           // Indication8020Event
    DCTL_CALLER_ID_CMPLT_EVENT = 8,    // ConnectionEvent
    DCTL_IND_8017_A_EVENT = 9,         // ConnectionEvent
    DCTL_IND_8017_B_EVENT = 10,        // ConnectionEvent
    DCTL_CALLER_ID_DETECT_EVENT = 11,  // CallerIdEvent
    DCTL_REMOTE_DETECT_EVENT = 12,     // RemoteDetectEvent
    DCTL_T38_SWITCH_EVENT = 13,        // T38SwitchEvent
    DCTL_IND_0000_EVENT = 14,          // Indication0000Event
    DCTL_UNDEFINED_EVENT = 15,         // UndefinedEvent
};

// What starts an automatic switch to T.38; also the bits of the mask that allows it.
enum FaxSwitchReason : uint16_t {
    eLOCAL_CNG = 1,
    eREM_CNG = 2,
    eLOCAL_ANS = 4,
    eREM_ANS = 8,
    eLOCAL_V21 = 16,
    eREM_UDPTL = 32,
};

// Detected tones beyond the DTMF digits 0 to 9, 10 (*) and 11 (#).
inline constexpr uint16_t kToneAnswer = 0x10;
inline constexpr uint16_t kToneCalling = 0x20;
inline constexpr uint16_t kToneV21Flags = 0x22;
inline constexpr uint16_t kToneEnded = 0xFF;

struct DeviceEvent {
    uint32_t device = 0;
    uint32_t value = 0;
};

struct ConnectionEvent {
    uint32_t connection = 0;
    uint32_t value = 0;
};

struct ToneDetectEvent {
    uint32_t connection = 0;
    uint16_t usDetectedTone = 0;
    uint16_t power_level = 0;
    uint32_t time_stamp = 0;  // 8000 a second
};

struct Indication8020Event {
    uint32_t connection = 0;
    uint32_t p0_p1 = 0;
    uint16_t p2 = 0;
    uint32_t p4_p5 = 0;
    uint16_t p3 = 0;
};

struct CallerIdEvent {
    uint32_t connection = 0;
    uint16_t status = 0;
    uint8_t length = 0;
    Bytes message;  // from P1 on; valid during the callback
};

struct RemoteDetectEvent {
    uint32_t connection = 0;
    std::array<uint8_t, 2> detected{};  // high byte first
    uint16_t detail = 0;
};

struct T38SwitchEvent {
    uint32_t connection = 0;
    int status = 0;
    uint32_t reason = 0;
};

struct Indication0000Event {
    bool device_level = false;
    uint32_t id = 0;  // the device, or the DSP's channel
    uint16_t p0 = 0;
    uint8_t p1 = 0;
    uint16_t p3 = 0;
    uint32_t p8_p9 = 0;
};

struct UndefinedEvent {
    static constexpr size_t kMaxWords = 128;

    bool device_level = false;
    uint32_t id = 0;  // the device, or the connection
    uint8_t index = 0;
    uint8_t cmdclass = 0;
    uint8_t cmdtype = 0;
    uint16_t function = 0;
    std::vector<uint16_t> words;  // the body from the reserved word on, so words[1] is P0
};

using DctlEventData = std::variant<DeviceEvent, ConnectionEvent, ToneDetectEvent, Indication8020Event, CallerIdEvent,
                                   RemoteDetectEvent, T38SwitchEvent, Indication0000Event, UndefinedEvent>;

// Runs on the DSP receive thread (the end of an automatic switch also on the timer thread), without any lock of the
// stack. It may make asynchronous requests but must not wait for the DSP.
using DctlEventCallback = void (*)(DctlEventCode code, const DctlEventData& data);

}  // namespace gw::dspctl
