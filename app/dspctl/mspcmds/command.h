// What the command builders share. A builder checks a record and packs it; sending is the request engine's work.
#pragma once

#include <optional>

#include "app/dspctl/message.h"

namespace gw::dspctl {

// Nothing when a value is out of range.
using BuiltCommand = std::optional<MspCommand>;

enum class Function : uint16_t {
    // The device.
    kCreateChannel = 0x0010,
    kDestroyChannel = 0x0011,
    kSpuFeatures = 0x0013,
    kDeviceEthernetHeader = 0x0100,
    kEnableArp = 0x0105,
    kMultiCommand = 0x010A,
    kIpAddressList = 0x010F,
    kDeviceIpHeader = 0x0300,
    kIpService = 0x0302,
    kIpAddress = 0x0303,
    kEnableIcmp = 0x0304,
    kTdmEnableBus = 0x0405,
    kTdmBusParameters = 0x0407,
    kTdmSelect = 0x0417,
    kAlternateHeaderMode = 0x0500,

    // A connection.
    kVoiceOpen = 0x8000,
    kVoiceOptions = 0x8001,
    kDtmfOptions = 0x8002,
    kFaxOptions = 0x8003,
    kDigitalGain = 0x8005,
    kEchoCanceller = 0x8006,
    kRtpPayloadHeader = 0x8007,
    kStartTone = 0x8009,
    kLoopback = 0x8012,
    kToneOff = 0x8014,
    kTelephoneEvent = 0x801E,
    kFaxLevel = 0x8026,
    kTransmitPayloadType = 0x802B,
    kReceivePayloadType = 0x802D,
    kToneControl = 0x805B,
    kJitterBuffer = 0x8090,
    kToneRelay = 0x8092,
    kIpHeader = 0x9000,
    kEthernetHeader = 0x9010,
    kThcRedirect = 0x9200,
    kThcEnable = 0x9201,

    // Caller id.
    kCallerIdOnHook = 0x8039,
    kCallerIdSetup = 0x803A,
    kCallerIdOffHook = 0x803B,
    kCallerIdStop = 0x803C,
    kCallerIdDetectionSetup = 0x80AE,
    kCallerIdDetectionControl = 0x80B1,

    // Conferences.
    kGainControl = 0x80D1,
    kCreateConference = 0x9310,
    kDestroyConference = 0x9311,
    kCreateParticipant = 0x9312,
    kDestroyParticipant = 0x9313,
    kMuteParticipant = 0x9314,
    kHoldParticipant = 0x9315,
    kConferenceSettings = 0x9316,
    kParticipantGain = 0x9319,

    // Speech to and from the host. The last three are also indications.
    kChannelMode = 0x9400,
    kMediaHost = 0x9401,
    kSpeechData = 0x9402,
    kLastSpeechData = 0x9403,
    kFlowControl = 0x9404,

    // Indications.
    kIndication0000 = 0x0000,
    kSupervisorReady = 0x0050,
    kToneDetected = 0x800D,
    kIndication800E = 0x800E,
    kIndication800F = 0x800F,
    kToneComplete = 0x8010,
    kIndication8017 = 0x8017,
    kIndication801F = 0x801F,
    kIndication8020 = 0x8020,
    kIndication8027 = 0x8027,
    kCallerIdComplete = 0x803D,
    kRemoteDetected = 0x805C,
    kCallerIdDetected = 0x80AD,
    kDeviceIndication = 0x9305,
    kLinkReport = 0x9333,
};

inline MspCommand supervisor_command(Function function, std::initializer_list<uint16_t> parameters = {}) {
    return {MSP_CLASS_SUPVSR, MSP_TYPE_CONFIG_REQ, raw(function), parameters};
}

inline MspCommand channel_command(Function function, std::initializer_list<uint16_t> parameters = {}) {
    return {MSP_CLASS_VOIP, MSP_TYPE_CONFIG_REQ, raw(function), parameters};
}

constexpr uint16_t make_word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
constexpr uint16_t low_word(uint32_t value) { return static_cast<uint16_t>(value); }
constexpr uint16_t high_word(uint32_t value) { return static_cast<uint16_t>(value >> 16); }

}  // namespace gw::dspctl
