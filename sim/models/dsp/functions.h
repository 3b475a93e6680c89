// The function codes to which the model gives a meaning. Any other is acknowledged and logged.
#pragma once

#include <cstdint>

namespace gw::sim::dsp::function {

// Of the device.
inline constexpr uint16_t kCreateChannel = 0x0010;
inline constexpr uint16_t kDestroyChannel = 0x0011;
inline constexpr uint16_t kFirmwareVersion = 0x0022;
inline constexpr uint16_t kCodeVersions = 0x0025;
inline constexpr uint16_t kSupervisorReady = 0x0050;
inline constexpr uint16_t kDeviceEthernetHeader = 0x0100;
inline constexpr uint16_t kRaiseAlert = 0x0409;
inline constexpr uint16_t kCreateConference = 0x9310;
inline constexpr uint16_t kDestroyConference = 0x9311;
inline constexpr uint16_t kCreateParticipant = 0x9312;
inline constexpr uint16_t kDestroyParticipant = 0x9313;
inline constexpr uint16_t kWritePhy = 0x9330;
inline constexpr uint16_t kReadPhy = 0x9331;
inline constexpr uint16_t kLinkChanged = 0x9333;

// Of a channel.
inline constexpr uint16_t kOpen = 0x8000;
inline constexpr uint16_t kVoiceOptions = 0x8001;
inline constexpr uint16_t kStartTone = 0x8009;
inline constexpr uint16_t kToneDetected = 0x800D;
inline constexpr uint16_t kToneEnded = 0x8010;
inline constexpr uint16_t kLoopBack = 0x8012;
inline constexpr uint16_t kStopTone = 0x8014;
inline constexpr uint16_t kCallerIdOnHook = 0x8039;
inline constexpr uint16_t kCallerIdOffHook = 0x803B;
inline constexpr uint16_t kCallerIdSent = 0x803D;
inline constexpr uint16_t kToneControl = 0x805B;
inline constexpr uint16_t kResetSequence = 0x80E8;
inline constexpr uint16_t kIpHeader = 0x9000;
inline constexpr uint16_t kEthernetHeader = 0x9010;
// Parameter 0 has the use in its low byte and the side in its high byte. Parameter 1 has the codec
// in its low byte and, for conversion, the codec to convert to in its high byte.
inline constexpr uint16_t kChannelMode = 0x9400;
// Towards the host, carries the leading pieces of a frame that is too long for one message;
// kLastSpeech follows with the rest.
inline constexpr uint16_t kSpeech = 0x9402;
// Parameter 1 of the host's frame counts its octets, so that the padding of an odd count can be
// dropped.
inline constexpr uint16_t kLastSpeech = 0x9403;
// From the host, a nonzero parameter lets recorded frames flow; towards the host, a 1 asks for
// more to play.
inline constexpr uint16_t kFlowControl = 0x9404;

}  // namespace gw::sim::dsp::function
