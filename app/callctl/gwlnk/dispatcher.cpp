#include "app/callctl/gwlnk/dispatcher.h"

#include "app/callctl/board/attributes.h"
#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/board/upgrade.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/nms/statistics.h"
#include "app/callctl/registration/call_id_set.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/polling.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/registration/restart.h"
#include "app/callctl/registration/status.h"
#include "app/callctl/voice/commands.h"
#include "app/core/console/print.h"
#include "app/core/trace_switches.h"
#include "app/syslink/queue/message.h"

namespace gw::callctl {
namespace {

// These reach a board that has no call ids, or whose ids the KORB has forgotten.
constexpr bool needs_no_call_id(uint8_t code) {
    return code == GWS_CMD_RESTART || code == GWS_CMD_KORP_RESTART || code == GWS_CMD_CALL_ID_SET;
}

constexpr bool needs_tone_tables(uint8_t code) {
    return code == GWS_CMD_TONE_RING || code == GWS_CMD_SEND_TONE || code == GWS_CMD_DTMF;
}

std::optional<Port> port_of(const T_GWLNK_MSG& message) {
    if (needs_no_call_id(message.code) || message.call_id == kPortZeroCallId) return 0;
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        if (g_dwCallID[port] == message.call_id) return port;
    }
    return std::nullopt;
}

void trace(Port port, const T_GWLNK_MSG& message, Bytes received) {
    if (message.code == GWS_CMD_KORP_RESTART) return;
    core::mt_printf("[%d] Process_GWLNK_Msg [port=%d] : CmdEvt=%02x,len=%d\r\n",
                    static_cast<int>(core::TimeCountInterval), port, message.code,
                    static_cast<int>(message.body.size()));
    if (message.code != GWS_BCH_DATA) print_gwlnk(received.first(kGwlnkHeaderSize + message.body.size()));
}

Outcome dispatch(Port port, const T_GWLNK_MSG& message) {
    const Bytes body = message.body;
    const IeList ies{body};
    switch (message.code) {
        case GWS_CMD_RESTART: return Cmd_Restart(ies);
        case GWS_CMD_KORP_RESTART: return KORP_Restart(ies);
        case GWS_CMD_CALL_ID_SET: return CallID_Set_Ack(message.slot, ies);
        case GWS_CMD_MAC_CHANGE: return Mac_Change(ies);

        case GWS_CMD_STATUS_REQ: Status_GWLNK_Msg(); break;
        case GWS_CMD_POLLING: Cmd_Polling(port, body); break;
        case GWS_CMD_TONE_CADENCE: PSTN_SetToneCadence(ies); break;
        case GWS_CMD_TONE_FREQUENCY: PSTN_SetToneFrequency(ies); break;
        case GWS_CMD_BOARD_ATTRIBUTES: ISDB_SetBoardAttributes(ies); break;
        case GWS_CMD_KORP_INFO_SET: Parse_KORP_Info_Set(ies); break;
        case GWS_CMD_KORP_MAC_CHANGE: Set_ZTMac_Change(ies); break;
        case GWS_CMD_LED_FLASH: Cmd_Led_Flash(body); break;
        case GWS_CMD_UPGRADE: Cmd_Upgrade(ies); break;

        case GWS_CMD_CONNECT_VOICE: Dev_Connect_Voice(port, ies); break;
        case GWS_CMD_DISCONNECT_VOICE: Dev_Disconnect_Voice(port, ies); break;
        case GWS_CMD_TONE_RING: Dev_Tone_Ring(port, ies); break;
        case GWS_CMD_SEND_TONE: Dev_Send_Tone(port, ies); break;
        case GWS_CMD_DTMF: Dev_Dtmf_Cmd(port, ies); break;
        case GWS_CMD_DTMF_MODE: Set_Dtmf_Mode(port, ies); break;
        case GWS_CMD_RTP_BAND: Dev_Rtp_Band(port, ies); break;
        case GWS_CMD_ECHO_CANCEL: Set_Echo_Cancel(port, body); break;
        case GWS_CMD_FAX_TONE_CONTROL: Fax_Tone_Control(port, body); break;

        case NMS_CMD_STAT_REQ: Cmd_Stat_Req(ies); break;
        case NMS_CMD_LINE_CONTROL: Cmd_Line_Control(ies); break;

        case GWS_CMD_LINE_ATTRIBUTES: Cmd_Line_Attributes(port, ies); break;
        case GWS_CMD_BCH_AVAIL_REQ: Cmd_Bch_Available(port); break;
        case GWS_CMD_PPP_ENABLE: Cmd_Ppp_Enable(port); break;
        case GWS_CMD_PPP_DISABLE: ppp_disable(port); break;
        case GWS_BCH_DATA: Cmd_Bch_Data(port, body); break;
        default: ISDB_Q931CmdProcess(port, message.code, body); break;
    }
    return Outcome::kCarryOn;
}

}  // namespace

Outcome Process_GWLNK_Msg(Bytes queue_message) {
    const auto parts = syslink::ptMsgQGetParamType3(queue_message);
    if (!parts || !syslink::carries_gwlnk(queue_message)) return Outcome::kCarryOn;

    const auto message = parse_gwlnk(parts->part2);
    const auto port = message ? port_of(*message) : std::nullopt;
    if (!port) return Outcome::kCarryOn;

    if (core::tr_bt_Flag) trace(*port, *message, parts->part2);
    if (needs_tone_tables(message->code) && !is_registered()) return Outcome::kCarryOn;
    return dispatch(*port, *message);
}

}  // namespace gw::callctl
