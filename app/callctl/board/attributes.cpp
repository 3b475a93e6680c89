#include "app/callctl/board/attributes.h"

#include <algorithm>

#include "app/callctl/board/cabinet.h"
#include "app/callctl/board/diffserv.h"
#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/board/settings.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/hooks.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/gain.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"

namespace gw::callctl {
namespace {

// The tones of the twelve keys, in the tone table's two sets of DTMF.
constexpr std::array<size_t, 2> kFirstKeyTones{49, 65};
constexpr size_t kKeyCount = 12;

constexpr uint16_t kDtmfDurationUnitMs = 10;
constexpr uint16_t kNoCabinetNumber = 0xFFFF;

struct CabinetOrder {
    bool given = false;
    uint16_t number = kNoCabinetNumber;
};

// Only the first half of the value counts, and tone 0 has no level.
void take_tone_levels(Bytes levels) {
    const size_t count = std::min(levels.size() / 2, kToneCount);
    for (size_t tone = 1; tone < count; ++tone) g_sGWLNKToneRingTbl[tone] = std::min(levels[tone], kMaxLevel);
}

void take_time(Bytes value) {
    ByteReader reader{value};
    const core::KorbTime time{reader.u8(), reader.u8(), reader.u8(), reader.u8(),
                              reader.u8(), reader.u8(), reader.u8()};
    if (!reader.ok()) return;

    core::setSystemTime(time);
    core::mt_printf("d[%d], m[%d], y[%d], w[%d], h[%d], m[%d], s[%d]\r\n", time.day, time.month, time.year,
                    time.weekday, time.hour, time.minute, time.second);
    core::set_systemUptime(time);
}

// {1, duration}, or from a ZT system the duration alone.
void take_dtmf_duration(Bytes value) {
    if (value.empty()) return;
    const auto duration = static_cast<uint16_t>(value.back() * kDtmfDurationUnitMs);

    if (value.size() == 2 && value.front() == 1 && duration != 0) {
        set_dtmf_duration(duration);
        core::mt_printf("GWS_IE_DTMF_SEND : %d\r\n", duration);
    } else if (value.size() == 1 && is_zt_system()) {
        if (duration != 0) set_dtmf_duration(duration);
        core::mt_printf("GWS_IE_DTMF_SEND : %d\n", duration);
    }
}

void take_dtmf_levels(Bytes value) {
    ByteReader reader{value};
    const uint8_t pcm = std::min(reader.u8(), kMaxLevel);
    const uint8_t rtp = std::min(reader.u8(), kMaxLevel);
    if (!reader.ok()) return;

    g_oDefaultPCM_HDTMFLevel = pcm;
    g_oDefaultRTP_HDTMFLevel = rtp;
    for (auto& gain : g_oCurrentGain) gain = pcm;
    for (const size_t first : kFirstKeyTones) std::fill_n(g_sGWLNKToneRingTbl.begin() + first, kKeyCount, pcm);
    core::mt_printf("PCM_HDTMF=%d, RTP_HDTMF=%d\r\n", pcm, rtp);
}

void take_tei_mode(uint8_t value) {
    const bool automatic = value == raw(TeiMode::kAutomatic);
    for (auto& mode : g_oL2TeiMode) mode = automatic ? TeiMode::kAutomatic : TeiMode::kFixed;
    core::mt_putstring(automatic ? "****** AutoTeiMode Board base \r\n" : "****** FixedTeiMode Board base \r\n");
}

void take_packetizations(Bytes value) {
    ByteReader reader{value};
    const std::array pairs{reader.array<2>(), reader.array<2>()};
    if (!reader.ok()) return;

    for (const auto& [codec, milliseconds] : pairs) {
        if (codec == kCompressedCodec) {
            g_oCompCodecPacketizaton = milliseconds != 0 ? milliseconds : kDefaultCompressedPacketization;
        } else {
            g_o711Packetizaton = milliseconds != 0 ? milliseconds : kDefault711Packetization;
        }
    }
}

void take_extension(IeList sub_ies, CabinetOrder& cabinet) {
    for (const T_GWLNK_IE& ie : sub_ies) {
        if (const auto on = ie.u8(); on && ie.id == GWS_SUB_IE_T38_ENABLE) set_t38_enabled(*on != 0);
        if (const auto on = ie.u8(); on && ie.id == GWS_SUB_IE_CABINET_CHECK) {
            g_CabinetCheck = *on != 0;
            cabinet.given = true;
            core::mt_printf("Cabinet Check : %d \r\n", *on);
        }
        if (const auto number = ie.be16(); number && ie.id == GWS_SUB_IE_CABINET_NUMBER) {
            cabinet.number = *number;
            core::mt_printf("Cabinet Number : %d \r\n", *number);
        }
    }
}

void tell_cabinet_monitor(uint16_t number) {
    std::array<uint8_t, 4> buffer;
    ByteWriter control{buffer};
    control.u8(g_CabinetCheck ? 1 : 0);
    if (number != kNoCabinetNumber) control.u8(0).be16(number);
    mnt_SendPsuCtrl(control.written());
}

}  // namespace

void ISDB_SetBoardAttributes(IeList ies) {
    CabinetOrder cabinet;
    for (const T_GWLNK_IE& ie : ies) {
        if (ie.value.empty()) continue;
        switch (ie.id) {
            case GWS_IE_GAIN_LEVEL: take_tone_levels(ie.value); break;
            case GWS_IE_CODEC: g_oBaseCodec = ie.value.front(); break;
            case GWS_IE_DATE_TIME: take_time(ie.value); break;
            case GWS_IE_DTMF_SEND: take_dtmf_duration(ie.value); break;
            case GWS_IE_HDTMF_LEVEL: take_dtmf_levels(ie.value); break;
            case GWS_IE_TEI_MODE: take_tei_mode(ie.value.front()); break;
            case GWS_IE_CODEC_PACKETIZATION: take_packetizations(ie.value); break;
            case GWS_IE_DSCP: change_dscp(ie.value.front()); break;
            case GWS_IE_EXTENSION: take_extension(IeList{ie.value}, cabinet); break;
            default: break;
        }
    }
    if (cabinet.given && !is_zt_system()) tell_cabinet_monitor(cabinet.number);
}

}  // namespace gw::callctl
