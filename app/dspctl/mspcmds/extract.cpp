#include "app/dspctl/mspcmds/extract.h"

#include <algorithm>
#include <cstdio>

#include "app/dspctl/log.h"
#include "app/dspctl/mspcmds/bit_fields.h"

namespace gw::dspctl {
namespace {

template <typename... Fields>
void extract_words(const MspCommandView& command, Fields&... fields) {
    size_t number = 0;
    ((fields = static_cast<Fields>(command.parameter(number++).value_or(fields))), ...);
}

void trace_voice_open(const VoiceOpen& open) {
    const auto trace = [](const char* field, uint32_t value) {
        UT_VxLog(kCoreLog, kTrace, "VCORE_ExtractVoIPParams: stVopena.%s = %d\n", field, static_cast<int>(value));
    };
    trace("uVoiceOperation", raw(open.uVoiceOperation));
    trace("uRtpHeaderV", open.uRtpHeaderV);
    trace("uRtpHeaderP", open.uRtpHeaderP);
    trace("uRtpHeaderX", open.uRtpHeaderX);
    trace("uRtpHeaderCC", open.uRtpHeaderCC);
    trace("uRtpHeaderPT", open.uRtpHeaderPT);
    trace("uSSRC", open.uSSRC);
}

void extract_voice_open(const MspCommandView& command, VoiceOpen& open) {
    constexpr size_t kSsrcOffset = 10;
    if (command.parameter(0) == raw(VoiceOperation::kClosed)) {
        open.uVoiceOperation = VoiceOperation::kClosed;
    } else if (command.parameter(0) == raw(VoiceOperation::kRtp)) {
        open.uVoiceOperation = VoiceOperation::kRtp;
        unpack(command.parameter(1), kRtpHeaderWord, open);

        ByteReader in{command.parameter_bytes()};
        in.skip(kSsrcOffset);
        const auto take = [&](uint32_t& source) {
            if (const uint32_t value = in.be32(); in.ok()) source = value;
        };
        take(open.uSSRC);
        std::for_each_n(open.csrc.begin(), std::min<size_t>(open.uRtpHeaderCC, open.csrc.size()), take);
    }
    trace_voice_open(open);
}

// `body` runs on behind the command, whose last two fields lie in its pad word.
void extract_voice_options(MspCommandView command, Bytes body, VoiceOptions& options) {
    unpack(command.parameter(0), kVoiceOptionsWord0, options);
    unpack(command.parameter(1), kVoiceOptionsWord1, options);
    options.f20 = command.parameter(2).value_or(options.f20);
    command.bytes = body.first(std::min(padded_length(command.length), body.size()));
    unpack(command.parameter(3), kVoiceOptionsPadWord, options);
}

bool extract_ip_header(const MspCommandView& command, IpHeaderTemplate& stored) {
    constexpr size_t kAddressesAndPorts = 12;
    ByteReader in{command.parameter_bytes()};
    IpHeaderTemplate header;
    header.option = in.u8();
    header.option_flag = in.u8() & 1;
    const uint8_t first = in.u8();
    header.version = first >> 4;
    header.header_words = first & 0x0F;
    header.type_of_service = in.u8();
    header.total_length = in.be16();
    header.identification = in.be16();
    header.fragment = in.be16();
    header.time_to_live = in.u8();
    header.protocol = in.u8();
    header.checksum = in.be16();
    in.skip(kAddressesAndPorts);
    header.udp_length = in.be16();
    header.udp_checksum = in.be16();
    if (!in.ok()) return false;

    std::printf("IP Tos : %02x\n", header.type_of_service);
    stored = header;
    return true;
}

}  // namespace

bool VCORE_ExtractVoIPParams(const GtlMsg& message, SVoIPChnlParams& params) {
    bool ip_header_set = false;
    for_each_command(message, [&](const MspCommandView& command) {
        JitterBuffer& jitter = params.jitter_buffer;
        switch (Function{command.function}) {
            case Function::kVoiceOpen: extract_voice_open(command, params.stVopena); break;
            case Function::kVoiceOptions:
                extract_voice_options(command, message.fifo.subspan(command.bytes.data() - message.fifo.data()),
                                      params.stVceParams);
                break;
            case Function::kDtmfOptions: unpack(command.parameter(0), kDtmfWord, params.dtmf); break;
            case Function::kEchoCanceller:
                unpack(command.parameter(0), kEchoCancellerWord, params.echo_canceller);
                break;
            case Function::kDigitalGain: extract_words(command, params.gain.g0, params.gain.g1); break;
            case Function::kJitterBuffer:
                extract_words(command, jitter.j0, jitter.j1, jitter.j2, jitter.j3, jitter.j4, jitter.j5);
                break;
            case Function::kIpHeader: ip_header_set |= extract_ip_header(command, params.ip_header); break;
            default: break;
        }
    });
    return ip_header_set;
}

}  // namespace gw::dspctl
