// A connection's settings, kept equal to what the DSP was last told. The initial values are a new voice connection's.
//
// Fields named by a letter and a number belong to the DSP's firmware; the library only knows their place in a command.
#pragma once

#include <array>
#include <cstdint>

#include "app/dspctl/dctl.h"

namespace gw::dspctl {

enum class VoiceOperation : uint16_t { kClosed = 0, kRtp = 1, kFax = 2, kTdmParticipant = 10 };

// The RTP header of the channel's packets (RFC 3550 section 5.1).
struct VoiceOpen {
    VoiceOperation uVoiceOperation = VoiceOperation::kRtp;
    uint8_t uRtpHeaderV = 2;
    uint8_t uRtpHeaderP = 0;
    uint8_t uRtpHeaderX = 0;
    uint8_t uRtpHeaderCC = 0;
    uint8_t uRtpHeaderPT = 0;
    uint32_t uSSRC = 0x12345678;
    std::array<uint32_t, 2> csrc{};
};

struct VoiceOptions {
    uint8_t packet_interval = 20;  // ms
    uint8_t f1 = 0, f2 = 1, f3 = 1;
    uint8_t disabled = 1;  // the voice path
    uint8_t f5 = 0, f6 = 1;
    uint8_t law = 1;
    uint8_t f8 = 0, f9 = 1, f10 = 1, f11 = 7, f12 = 0, f13 = 0, f14 = 0, f15 = 0, f16 = 0, f18 = 0, f19 = 0;
    uint16_t f20 = 4;
    uint8_t f21 = 0, f22 = 0;
};

struct JitterBuffer {
    uint16_t j0 = 20, j1 = 200, j2 = 20, j3 = 10000, j4 = 0, j5 = 500;
};

struct DtmfOptions {
    uint8_t d0 = 1, d1 = 1, d2 = 0, d3 = 0, d4 = 0, d5 = 0;
};

struct DigitalGain {
    int16_t g0 = 0, g1 = 0;
};

struct EchoCanceller {
    uint8_t e0 = 1, e1 = 0, e2 = 1, e3 = 0, e4 = 0, e5 = 0, e6 = 0, e7 = 1, e8 = 0, e9 = 0;
    uint8_t tail_length = 7;
};

struct ToneControl {
    uint8_t t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0, t6 = 0, t7 = 1;
};

struct ToneRelay {
    uint8_t u0 = 1, u1 = 0, u2 = 1;
};

// The IPv4 and UDP headers without addresses and ports. The DSP fills in lengths and checksums.
struct IpHeaderTemplate {
    uint8_t option_flag = 1;
    uint8_t option = 0;
    uint8_t version = 4;
    uint8_t header_words = 5;
    uint8_t type_of_service = 0;
    uint16_t total_length = 0;
    uint16_t identification = 0;
    uint16_t fragment = 0x4000;  // don't fragment
    uint8_t time_to_live = 128;
    uint8_t protocol = kProtocolUdp;
    uint16_t checksum = 0;
    uint16_t udp_length = 0;
    uint16_t udp_checksum = 0;
};

// What voice and fax connections both have. A voice connection keeps the fax settings for a later switch.
struct MediaParams {
    VoiceOpen stVopena;
    VoiceOptions stVceParams;
    IpHeaderTemplate ip_header;
    FaxOptions fax_options{.x1 = 1, .x3 = 3};
    uint8_t fax_level = 10;

    [[nodiscard]] bool voice_open() const { return stVopena.uVoiceOperation != VoiceOperation::kClosed; }
};

inline constexpr size_t kCodecCount = 32;
inline constexpr uint8_t kNoPayloadType = 255;

struct SVoIPChnlParams : MediaParams {
    JitterBuffer jitter_buffer;
    DtmfOptions dtmf;
    DigitalGain gain;
    EchoCanceller echo_canceller;
    ToneControl tone_control;
    ToneRelay tone_relay;
    std::array<uint8_t, kCodecCount> payload_types{};
    uint32_t codec = 0;
    bool automatic_switch = false;
    uint16_t switch_reasons = eLOCAL_CNG | eREM_CNG;
};

struct SFoIPChnlParams : MediaParams {};

}  // namespace gw::dspctl
