// The ready-made DSP commands of call control. docs/voice-calls.md says when each is sent.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "app/dspctl/message.h"
#include "common/bytes.h"
#include "common/packet_headers.h"

namespace gw::callctl {

// The numbers appear in the log and in the maintenance manual.
enum class Template : uint8_t {
    kTdmTraceOn = 0,
    kTdmTraceOff = 1,
    kTdmTrace2On = 2,
    kTdmTrace2Off = 3,
    kSpareDiagnosticsOn = 4,
    kSpareDiagnosticsOff = 5,
    kVoicePathOn = 6,
    kVoicePathOff = 7,
    kPacketOptions = 8,
    kSparePacketOptions1 = 9,
    kSparePacketOptions2 = 10,
    kToneRelayOptions = 11,
    kSpareToneRelayOptions = 12,
    kSpareVoicePath1 = 13,
    kSpareVoicePath2 = 14,
    kCallerIdDetectionOn = 15,
    kCallerIdDetectionOff = 16,
    kSpareDtmfOptions1 = 17,
    kCreateConference = 18,
    kCreateParticipant1 = 19,
    kCreateParticipant2 = 20,
    kReceiveSystemLinkGroup = 21,
    kEthernetCounters = 22,
    kReceivePagingGroup = 23,
    kChannelAddressing = 24,
    kChannelEthernetHeader = 25,
    kChannelIpHeader = 26,
    kSpareRouting1 = 27,
    kSpareRouting2 = 28,
    kSpareRouting3 = 29,
    kSpareRouting4 = 30,
    kSpareRouting5 = 31,
    kSpareRouting6 = 32,
    kPacketRule = 33,
    kTimeSlotMode = 34,
    kEchoCancellerOn = 35,
    kEchoCancellerOff = 36,
    kSpareDtmfOptions2 = 37,
    kSpareSrtpConfiguration = 38,
    kChannelLoopBackOn = 39,
    kChannelLoopBackOff = 40,
    kSpareTimeSlotSetting = 41,
    kSpareDeviceSetting = 42,
    kEchoCancellerGain = 43,
    kPacketTraceOn = 44,
    kPacketTraceOff = 45,
    kPacketTrace2On = 46,
    kPacketTrace2Off = 47,
    kTracePoint0 = 48,
    kTracePoint1 = 49,
    kTracePoint2 = 50,
    kFlowControl = 51,
    kChannelMode = 52,
    kToneControlPlain = 53,
    kToneControlExtended = 54,
    kDtmfRelay = 55,
    kDtmfBypass = 56,
    kSpareDiagnostics1 = 57,
    kSpareDiagnostics2 = 58,
    kDiagnosticReportOn = 59,
    kDiagnosticReportOff = 60,
    kSpareChannelSetting = 61,
    kLinkWatch = 62,
    kPhyRead = 63,
    kPhyWrite = 64,
    kDefaultDestination = 65,
    kDefaultPacketDestination = 66,
    kSelectInterface = 67,
    kSpareRouting7 = 68,
    kChannelTuning = 69,
    kDetectorTuning = 70,
    kAdaptiveJitterBuffer = 71,
    kDtmfDetectionOn = 72,
    kDtmfDetectionOff = 73,
    kFaxToneDetectionOff = 74,
    kFaxToneDetectionOn = 75,
    kCodeVersions = 76,
    kSrtpConfiguration = 77,
    kSrtpKey = 78,
    kDualFilterFax = 79,
    kEchoCancellerFax = 80,
    kFaxJitterBuffer = 81,
    kModemJitterBuffer = 82,
    kDeviceFeatures = 83,
    kDualFilterOn = 84,
    kDualFilterOff = 85,
    kSpareJitterSetting = 86,
    kFaxSetting = 87,
    kFaxOptions = 88,
    kFaxLevel = 89,
    kClearChannelPayload = 90,
    kTracePoint3 = 91,
    kReceiveLldpGroup = 92,
    kG722Payload = 93,
    kSpareDtmfOptions3 = 94,
};
inline constexpr size_t kTemplateCount = 95;

// What a command is, as its class and type bytes say it.
struct CommandKind {
    uint8_t command_class = 0;
    uint8_t type = 0;
};

// One DSP command as a value. Senders copy a template and patch the copy.
struct DspCommand {
    static constexpr size_t kMaxParameters = 28;

    CommandKind kind;
    uint16_t function = 0;
    uint8_t count = 0;
    std::array<uint16_t, kMaxParameters> parameters{};

    constexpr DspCommand() = default;
    constexpr DspCommand(CommandKind of_kind, uint16_t code, std::initializer_list<uint16_t> words = {})
        : kind(of_kind), function(code) {
        for (const uint16_t word : words) parameters[count++] = word;
    }

    // Lays bytes over the parameters from `first` on, so that they reach the DSP in this order.
    void set_bytes(size_t first, Bytes bytes);

    [[nodiscard]] dspctl::MspCommand encode() const;
};

inline constexpr CommandKind kChannelSetting{dspctl::MSP_CLASS_VOIP, dspctl::MSP_TYPE_CONFIG_REQ};
inline constexpr CommandKind kDeviceSetting{dspctl::MSP_CLASS_SUPVSR, dspctl::MSP_TYPE_CONFIG_REQ};
inline constexpr CommandKind kDeviceQuery{dspctl::MSP_CLASS_SUPVSR, dspctl::MSP_TYPE_QUERY};
inline constexpr CommandKind kDeviceCounters{dspctl::MSP_CLASS_DEVICE_STATISTICS, dspctl::MSP_TYPE_CONFIG_REQ};
inline constexpr CommandKind kDiagnostic{dspctl::MSP_CLASS_UD, dspctl::MSP_TYPE_UD_CMD};
inline constexpr CommandKind kDiagnosticSetup{dspctl::MSP_CLASS_UD, 0x78};

// A copy of the template as it stands. Any thread.
[[nodiscard]] DspCommand template_command(Template index);

// For settings that hold for every port from now on. Parameter 0 is the word behind the header (payload word 4);
// one that the template lacks is ignored. Any thread.
void set_template_parameter(Template index, size_t parameter, uint16_t value);

// Where the DSP sends the user-data trace.
enum class Redirect : uint8_t { kUdp = 0, kRawEthernet = 1, kReportOnly = 2 };

[[nodiscard]] DspCommand redirect_command(Redirect record);

// Redirect::kReportOnly has no addresses and stays as it is.
void set_redirect_macs(Redirect record, const MacAddress& destination, const MacAddress& source);

// For Redirect::kUdp. Host order.
void set_redirect_udp(uint32_t source, uint32_t destination, uint16_t port);

}  // namespace gw::callctl
