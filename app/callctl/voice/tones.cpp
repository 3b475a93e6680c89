#include "app/callctl/voice/tones.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "app/callctl/board/settings.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/log.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/gain.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/voice_path.h"
#include "app/dspctl/dctl.h"
#include "app/dspctl/tone_tables.h"

namespace gw::callctl {
namespace {

constexpr uint32_t eCountry = 0;  // the table that the KORB's tones are written to

constexpr uint8_t kNoTone = 0;
constexpr uint8_t kToneIdLimit = 128;
constexpr uint8_t kLastDigitCode = 13;  // 1 to 9, 0, *, #, A

// A digit's lower frequency is this many levels softer than its higher one.
constexpr int kTwist = 2;

constexpr size_t kMaxQueuedDigits = 30;
constexpr uint8_t kDigitTicks = 30;  // the next digit waits this long, unless the DSP reports the end sooner

// The line echoes a digit. It is neither to be detected nor to reach the far party.
constexpr uint16_t kDeafTicks = 20;
constexpr uint16_t kMuteTicks = 15;

PerPort<uint8_t> g_AudioToneGWLNK;
PerPort<std::deque<uint8_t>> g_bToneGenDigit;  // tone ids
PerPort<std::atomic<uint8_t>> g_bOnToneGen;    // ticks since the digit began; 0 when none sounds
PerPort<std::atomic<uint16_t>> g_wDigitSendTicks;

constexpr uint8_t tone_of_digit(uint8_t code) { return static_cast<uint8_t>(dspctl::kFirstDtmfTone - 1 + code); }
constexpr bool is_digit_code(uint8_t code) { return code >= 1 && code <= kLastDigitCode; }

void SetOneDTMF_PCMConfigureLevel(Port port, uint8_t tone, ToneDirection direction) {
    if (tone < dspctl::kFirstDtmfTone || tone > dspctl::kLastDtmfTone) return;

    const bool to_line = direction == ToneDirection::kToLine;
    const int wanted = to_line ? g_sGWLNKToneRingTbl[tone] + gain_correction(port) : int{g_oDefaultRTP_HDTMFLevel};
    const int level = std::clamp<int>(wanted, kTwist, kMaxLevel);
    if (to_line) {
        log_trace("DTMF_PCMConfigureLevel : port=%d, dtmf=%d, CurGain=%d, DtmfGain=%d\n", port, tone,
                  g_oCurrentGain[port].load(), level);
    }
    dspctl::astCountryInfoList_g.update([&](dspctl::CountryTables& countries) {
        dspctl::ToneSegment& digit = countries[eCountry].tones[tone].segments[0];
        digit.level1 = static_cast<uint16_t>(g_sToneLevelTbl[static_cast<size_t>(level - kTwist)]);
        digit.level2 = static_cast<uint16_t>(g_sToneLevelTbl[static_cast<size_t>(level)]);
    });
}

void Dev_Cmd_Dtmf(Port port) {
    if (g_bToneGenDigit[port].empty()) return;
    const uint8_t tone = g_bToneGenDigit[port].front();
    g_bToneGenDigit[port].pop_front();

    g_bOnToneGen[port] = 1;
    Dctl_Start_Tone(port, tone, ToneDirection::kToLine);
    if (!has_connection(port)) return;

    g_wDigitSendTicks[port] = kDeafTicks;
    mute_for(port, Direction::kTransmit, kMuteTicks);
    Set_PassThru_Cmd(port, Template::kPacketOptions);
}

}  // namespace

void Dctl_Start_Tone(Port port, uint8_t tone, ToneDirection direction) {
    const auto lock = lock_calls();
    if (!ensure_connection(port)) return;

    SetOneDTMF_PCMConfigureLevel(port, tone, direction);
    const bool sent = dspctl::accepted(dspctl::DCTL_StartTone(port, raw(direction), tone, eCountry));
    log_trace(sent ? "The Tone Start Command send success\n" : "Error in sending Commands thru DCTL_StartTone\n");
}

void Dctl_Stop_Tone(Port port) {
    const auto lock = lock_calls();
    if (!has_connection(port)) return;

    const bool sent = dspctl::accepted(dspctl::DCTL_StopTone(port, 0));
    log_trace(sent ? "The Tone Stop Command send success\n" : "Error in sending Commands thru DCTL_StopTone\n");
}

void Dev_Tone_Ring(Port port, IeList ies) {
    const auto value = SearchIE(ies, GWS_IE_TONE, 2);
    if (!value) return;
    ByteReader in{*value};
    const uint8_t tone = in.u8();
    const bool on = in.u8() != 0;
    if (tone >= kToneIdLimit) return;

    const auto lock = lock_calls();
    if (!on) {
        if (std::exchange(g_AudioToneGWLNK[port], kNoTone) != kNoTone) Dctl_Stop_Tone(port);
        return;
    }
    if (!ensure_connection(port, "put_keyset_tx_queue")) return;

    Set_PassThru_Gain(port, ies.u8(GWS_IE_GAIN_LEVEL).value_or(0));
    if (std::exchange(g_AudioToneGWLNK[port], tone) == tone) return;
    log_trace("Dev_Tone_Ring : %d ****************************** \n", tone);
    Dctl_Start_Tone(port, tone, ToneDirection::kToLine);
}

void Dev_Send_Tone(Port port, IeList ies) {
    const auto code = ies.u8(GWS_IE_TONE);
    if (!code) return;
    log_trace("Dev_Send_Tone : port:%d, dtmf=%d **************\n", port, *code);
    if (is_digit_code(*code)) Dctl_Start_Tone(port, tone_of_digit(*code), ToneDirection::kToNetwork);
}

void Dev_Dtmf_Cmd(Port port, IeList ies) {
    const auto code = ies.u8(GWS_IE_TONE);
    if (!code) return;
    log_trace("Dev_Dtmf_Cmd : port:%d, dtmf=%d **************\n", port, *code - 1);

    const auto lock = lock_calls();
    if (is_digit_code(*code) && g_bToneGenDigit[port].size() < kMaxQueuedDigits) {
        g_bToneGenDigit[port].push_back(tone_of_digit(*code));
    }
}

void pace_dtmf_digits(Port port) {
    // The exchange fails only when the DSP has just reported the digit's end.
    if (uint8_t ticks = g_bOnToneGen[port]; ticks != 0) {
        g_bOnToneGen[port].compare_exchange_strong(ticks, ticks < kDigitTicks ? static_cast<uint8_t>(ticks + 1) : 0);
    }
    if (g_bOnToneGen[port] == 0) Dev_Cmd_Dtmf(port);
    if (g_wDigitSendTicks[port] != 0) --g_wDigitSendTicks[port];
}

void reset_tones(Port port) {
    g_AudioToneGWLNK[port] = kNoTone;
    g_bToneGenDigit[port].clear();
    g_bOnToneGen[port] = 0;
    g_wDigitSendTicks[port] = 0;
}

bool is_sending_digit(Port port) { return g_wDigitSendTicks[port] != 0; }

void note_tone_complete(Port port) { g_bOnToneGen[port] = 0; }

}  // namespace gw::callctl
