// Commands of a voice or fax connection.
#pragma once

#include "app/dspctl/devices/parameters.h"
#include "app/dspctl/mspcmds/command.h"
#include "app/dspctl/tone_tables.h"

namespace gw::dspctl {

// Opens or closes the voice.
[[nodiscard]] BuiltCommand VCORE_VoipVopena(const VoiceOpen& open);

[[nodiscard]] BuiltCommand VCORE_VoipVceopt(const VoiceOptions& options);
[[nodiscard]] BuiltCommand VCORE_VoipEchoCancel(const EchoCanceller& canceller);
[[nodiscard]] BuiltCommand VCORE_VoipJbopt(const JitterBuffer& buffer);
[[nodiscard]] BuiltCommand VCORE_VoipDgain(const DigitalGain& gain);
[[nodiscard]] BuiltCommand VCORE_VoipDtmfOpt(const DtmfOptions& options);

struct RtpPayloadHeader {
    std::array<uint8_t, 4> r0_to_r3{};
    std::array<uint16_t, 5> r4_to_r8{};
};
[[nodiscard]] BuiltCommand VCORE_VoipRPPH(const RtpPayloadHeader& header);

// One direction at a time: kBoth gives the transmit command.
[[nodiscard]] MspCommand VCORE_PlTypSet(uint8_t dsp_codec, uint8_t payload_type, PayloadDirection direction);

[[nodiscard]] BuiltCommand VCORE_SetFaxOptions(const FaxOptions& options);
[[nodiscard]] BuiltCommand VCORE_SetFaxLvl(uint8_t level);

[[nodiscard]] BuiltCommand VCORE_SetToneCtrlOptions(const ToneControl& control);
[[nodiscard]] BuiltCommand VCORE_SetToneRelayOptions(const ToneRelay& relay);
[[nodiscard]] BuiltCommand VCORE_StartTonGen(const ToneGenParams& tone);
[[nodiscard]] MspCommand VCORE_ToneOff(uint16_t parameter);
[[nodiscard]] MspCommand VCORE_SendNteCmd(const NteEvent& event);

[[nodiscard]] MspCommand VCORE_VoIPLoopback(LoopbackType type, uint16_t partner_channel = 0);
[[nodiscard]] MspCommand VCORE_ThcModeEnable();
[[nodiscard]] MspCommand VCORE_ThcRedirectRx(uint16_t time_slot);

}  // namespace gw::dspctl
