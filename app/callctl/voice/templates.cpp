#include "app/callctl/voice/templates.h"

#include <algorithm>

#include "app/core/guarded.h"

namespace gw::callctl {
namespace {

struct Row {
    Template index;
    DspCommand command;
};

using enum Template;

// Rows without parameters, but for the two queries, are sent by nothing: they only hold their number.
constexpr Row kRows[] = {
    // The voice path. Port words are patched in by voice_path.cpp.
    {kVoicePathOn, {kChannelSetting, 0x8000, {0x0001, 0x0080, 0, 0, 0, 0x3412, 0x7856}}},
    {kVoicePathOff, {kChannelSetting, 0x8000, {0x0000}}},
    {kPacketOptions, {kChannelSetting, 0x8001, {0x1412, 0x3C00, 0x0004, 0x0000, 0x0001}}},
    {kClearChannelPayload, {kChannelSetting, 0x802B, {0x0C61}}},  // codec index 12 is payload type 97
    {kG722Payload, {kChannelSetting, 0x802B, {0x3009}}},          // codec index 48 is payload type 9
    {kChannelTuning, {kChannelSetting, 0x8034, {18, 80, 40, 320, 60, 6}}},
    {kDetectorTuning, {kChannelSetting, 0x8021, {48, 40, 10, 0, 18, 40, 10}}},
    {kChannelLoopBackOn, {kChannelSetting, 0x8012, {1}}},
    {kChannelLoopBackOff, {kChannelSetting, 0x8012, {0}}},
    {kFlowControl, {kChannelSetting, 0x9404, {1}}},
    {kChannelMode, {kChannelSetting, 0x9400, {0x0401, 0x0402}}},

    // Jitter buffers: the first three words are the least, greatest and initial delay in ms.
    {kAdaptiveJitterBuffer, {kChannelSetting, 0x8090, {20, 200, 40, 10000, 0, 500}}},
    {kFaxJitterBuffer, {kChannelSetting, 0x8090, {60, 60, 60, 10000, 0, 500}}},
    {kModemJitterBuffer, {kChannelSetting, 0x8090, {40, 40, 40, 10000, 0, 500}}},

    // The two kinds of echo canceller.
    {kEchoCancellerOn, {kChannelSetting, 0x8006, {0x9007}}},
    {kEchoCancellerOff, {kChannelSetting, 0x8006, {0x0000}}},
    {kEchoCancellerFax, {kChannelSetting, 0x8006, {0x9487}}},
    {kEchoCancellerGain, {kChannelSetting, 0x8008, {0}}},
    {kDualFilterOn, {kChannelSetting, 0x80E3, {0x900F}}},
    {kDualFilterOff, {kChannelSetting, 0x80E3, {0x0000}}},
    {kDualFilterFax, {kChannelSetting, 0x80E3, {0x0000}}},

    // Tones and DTMF.
    {kToneRelayOptions, {kChannelSetting, 0x8092, {0}}},
    {kDtmfRelay, {kChannelSetting, 0x8002, {0x0030}}},
    {kDtmfBypass, {kChannelSetting, 0x8002, {0x0031}}},
    {kToneControlPlain, {kChannelSetting, 0x805B, {0x0017}}},
    {kToneControlExtended, {kChannelSetting, 0x805B, {0x0057}}},
    {kDtmfDetectionOn, {kChannelSetting, 0x805B, {0x0057}}},
    {kDtmfDetectionOff, {kChannelSetting, 0x805B, {0x0056}}},
    {kFaxToneDetectionOff, {kChannelSetting, 0x805B, {0x0001}}},
    {kFaxToneDetectionOn, {kChannelSetting, 0x805B, {0x0017}}},

    // T.38.
    {kFaxSetting, {kChannelSetting, 0x8085, {0x0070}}},
    {kFaxOptions, {kChannelSetting, 0x8003, {0x2300, 0x00FF, 0x0000}}},
    {kFaxLevel, {kChannelSetting, 0x8026, {10}}},

    // SRTP in the DSP. Key and salt go into a copy, from parameters 12 and 20 on.
    {kSrtpConfiguration, {kChannelSetting, 0x8200, {0x8812, 0x0000, 0x0070, 0x0070, 0x28A0}}},
    {kSrtpKey, {kChannelSetting, 0x8201, {0x0800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                          0,      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},

    // The device.
    {kCodeVersions, {kDeviceQuery, 0x0025}},
    {kEthernetCounters, {kDeviceCounters, 0x0000}},
    {kDeviceFeatures, {kDeviceSetting, 0x0013, {0x0005}}},
    {kTimeSlotMode, {kDeviceSetting, 0x0424, {0x01FF, 1}}},
    {kLinkWatch, {kDeviceSetting, 0x9332, {0x01FF, 0x011F, 0x04, 0x1C, 0x14, 0x1C, 0x08, 0x1C, 0x18, 0x1C}}},
    {kReceiveSystemLinkGroup, {kDeviceSetting, 0x0111, {0, 0x0001, 0x145E, 0x3213}}},  // 01:00:5e:14:13:32
    {kReceivePagingGroup, {kDeviceSetting, 0x0111, {0, 0x0001, 0x145E, 0x2713}}},
    {kReceiveLldpGroup, {kDeviceSetting, 0x0111, {0, 0x8001, 0x00C2, 0x0E00}}},  // 01:80:c2:00:00:0e
    {kSelectInterface, {kDeviceSetting, 0x0701, {1, 0, 0}}},
    {kDefaultDestination, {kDeviceSetting, 0x0702, {0, 0, 0}}},
    {kDefaultPacketDestination, {kDeviceSetting, 0x0703, {9, 0, 0, 0}}},
    {kPacketRule, {kDeviceSetting, 0x0706, {0x0901, 1, 2, 0, 0xFFFF, 0, 6000, 0, 40000, 1, 5, 1, 0}}},

    // The user-data trace.
    {kTdmTraceOn, {kDiagnostic, 0x0E01, {1}}},
    {kTdmTraceOff, {kDiagnostic, 0x0E01, {0}}},
    {kTdmTrace2On, {kDiagnostic, 0x0E00, {1}}},
    {kTdmTrace2Off, {kDiagnostic, 0x0E00, {0}}},
    {kPacketTraceOn, {kDiagnostic, 0x0803, {1}}},
    {kPacketTraceOff, {kDiagnostic, 0x0803, {0}}},
    {kPacketTrace2On, {kDiagnostic, 0x0802, {1}}},
    {kPacketTrace2Off, {kDiagnostic, 0x0802, {0}}},
    {kTracePoint0, {kDiagnostic, 0x1010, {1}}},
    {kTracePoint1, {kDiagnostic, 0x1011, {1}}},
    {kTracePoint2, {kDiagnostic, 0x1012, {1}}},
    {kTracePoint3, {kDiagnostic, 0x1013, {1}}},
    {kDiagnosticReportOn, {kDiagnostic, 0x00FB, {1}}},
    {kDiagnosticReportOff, {kDiagnostic, 0x00FB, {0}}},

    // Not in use.
    {kSpareDiagnosticsOn, {kDiagnostic, 0x00FB}},
    {kSpareDiagnosticsOff, {kDiagnostic, 0x00FB}},
    {kSpareDiagnostics1, {kDiagnostic, 0x00EC}},
    {kSpareDiagnostics2, {kDiagnostic, 0x00EC}},
    {kSpareVoicePath1, {kChannelSetting, 0x8000}},
    {kSpareVoicePath2, {kChannelSetting, 0x8000}},
    {kSparePacketOptions1, {kChannelSetting, 0x8001}},
    {kSparePacketOptions2, {kChannelSetting, 0x8001}},
    {kSpareDtmfOptions1, {kChannelSetting, 0x8002}},
    {kSpareDtmfOptions2, {kChannelSetting, 0x8002}},
    {kSpareDtmfOptions3, {kChannelSetting, 0x8002}},
    {kSpareChannelSetting, {kChannelSetting, 0x8046}},
    {kSpareJitterSetting, {kChannelSetting, 0x8091}},
    {kSpareToneRelayOptions, {kChannelSetting, 0x8092}},
    {kCallerIdDetectionOn, {kChannelSetting, 0x80B1}},
    {kCallerIdDetectionOff, {kChannelSetting, 0x80B1}},
    {kSpareSrtpConfiguration, {kChannelSetting, 0x8200}},
    {kChannelIpHeader, {kChannelSetting, 0x9000}},
    {kChannelAddressing, {kChannelSetting, 0x9002}},
    {kChannelEthernetHeader, {kChannelSetting, 0x9010}},
    {kSpareDeviceSetting, {kDeviceSetting, 0x0031}},
    {kSpareTimeSlotSetting, {kDeviceSetting, 0x0425}},
    {kSpareRouting1, {kDeviceSetting, 0x0701}},
    {kSpareRouting2, {kDeviceSetting, 0x0702}},
    {kSpareRouting3, {kDeviceSetting, 0x0703}},
    {kSpareRouting4, {kDeviceSetting, 0x0704}},
    {kSpareRouting5, {kDeviceSetting, 0x0705}},
    {kSpareRouting6, {kDeviceSetting, 0x0706}},
    {kSpareRouting7, {kDeviceSetting, 0x0706}},
    {kCreateConference, {kDeviceSetting, 0x9310}},
    {kCreateParticipant1, {kDeviceSetting, 0x9312}},
    {kCreateParticipant2, {kDeviceSetting, 0x9312}},
    {kPhyWrite, {kDeviceSetting, 0x9330}},
    {kPhyRead, {kDeviceSetting, 0x9331}},
};

using TemplateTable = std::array<DspCommand, kTemplateCount>;

constexpr TemplateTable kFactoryTemplates = [] {
    TemplateTable table{};
    for (const Row& row : kRows) table[raw(row.index)] = row.command;
    return table;
}();
static_assert(std::size(kRows) == kTemplateCount &&
                  std::all_of(kFactoryTemplates.begin(), kFactoryTemplates.end(),
                              [](const DspCommand& command) { return command.kind.command_class != 0; }),
              "every template has one row");

core::Guarded<TemplateTable> g_stPassThruCmds{kFactoryTemplates};

struct TraceDestination {
    MacAddress destination_mac = kBroadcastMac;
    MacAddress source_mac{};
    uint32_t source = 0;
    uint32_t destination = 0;
    uint16_t port = 0;
};

// By Redirect.
core::Guarded<std::array<TraceDestination, 3>> Redirect_Cmd;

constexpr uint16_t kEtherTypeCsme = 0x889B;

// The DSP puts these headers in front of each piece of the trace and fills in their lengths.
DspCommand with_headers(uint16_t function, Bytes headers) {
    DspCommand command{kDiagnosticSetup, function};
    command.count = static_cast<uint8_t>(headers.size() / 2);
    command.set_bytes(0, headers);
    return command;
}

}  // namespace

void DspCommand::set_bytes(size_t first, Bytes bytes) {
    ByteReader in{bytes};
    for (size_t at = first; at < count && !in.empty(); ++at) parameters[at] = in.le16();
}

dspctl::MspCommand DspCommand::encode() const {
    dspctl::MspCommand command{kind.command_class, kind.type, function};
    command.words(std::span{parameters}.first(count));
    return command;
}

DspCommand template_command(Template index) {
    return g_stPassThruCmds.update([&](const TemplateTable& table) { return table[raw(index)]; });
}

void set_template_parameter(Template index, size_t parameter, uint16_t value) {
    g_stPassThruCmds.update([&](TemplateTable& table) {
        if (DspCommand& command = table[raw(index)]; parameter < command.count) command.parameters[parameter] = value;
    });
}

DspCommand redirect_command(Redirect record) {
    if (record != Redirect::kUdp && record != Redirect::kRawEthernet) return template_command(kDiagnosticReportOn);

    const TraceDestination to = Redirect_Cmd.load()[raw(record)];
    std::array<uint8_t, EthernetHeader::kSize + Ipv4Header::kSize + UdpHeader::kSize> headers{};
    ByteWriter out{headers};
    if (record == Redirect::kRawEthernet) {
        EthernetHeader{to.destination_mac, to.source_mac, kEtherTypeCsme}.write(out);
        return with_headers(0x0001, out.written());
    }
    EthernetHeader{to.destination_mac, to.source_mac, kEtherTypeIpv4}.write(out);
    Ipv4Header{.ttl = 128, .protocol = kProtocolUdp, .source = to.source, .destination = to.destination}.write(out);
    UdpHeader{.source_port = to.port, .destination_port = to.port}.write(out);
    return with_headers(0x0004, out.written());
}

void set_redirect_macs(Redirect record, const MacAddress& destination, const MacAddress& source) {
    Redirect_Cmd.update([&](auto& records) {
        if (raw(record) >= records.size()) return;
        records[raw(record)].destination_mac = destination;
        records[raw(record)].source_mac = source;
    });
}

void set_redirect_udp(uint32_t source, uint32_t destination, uint16_t port) {
    Redirect_Cmd.update([&](auto& records) {
        TraceDestination& to = records[raw(Redirect::kUdp)];
        to.source = source;
        to.destination = destination;
        to.port = port;
    });
}

}  // namespace gw::callctl
