#include "app/isdn/l1l2/lapd/receive.h"

#include "app/isdn/l1l2/lapd/state_machine.h"
#include "app/isdn/l1l2/lapd/tei_management.h"
#include "app/isdn/l1l2/lapd/tei_network_side.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/trace.h"
#include "app/isdn/l1l2/transceiver.h"

namespace gw::isdn {
namespace {

// Only the link that it was meant for pays for it, and no TEI is adopted from it.
void receive_overlong(uint8_t line, const L2_FRAME_INFO& frame) {
    if (frame.sapi == kCallControlSapi && frame.tei == kBroadcastTei) {
        L2_Printf("chn=%d, Discard UDATA because exceed MAX frame length\r\n", line);
    } else if (DataLink* link = L2_GetMyCB(line, frame.tei)) {
        dispatch(*link, L2_EVENT::kFrameTooLong);
    } else {
        L2_Printf("chn=%d, received unknown TEI: %d\r\n", line, frame.tei);
    }
}

void receive_broadcast(uint8_t line, const L2_FRAME_INFO& frame) {
    if (!COM_IS_T_Interface(line)) {
        L2_Printf("chn=%d, Illegal BROADCAST MESSAGE FROM TE\r\n", line);
    } else if (frame.event == L2_EVENT::kUi && !frame.information.empty()) {
        L2_SendMessageToL3(line, kBroadcastTei, MailboxId::DL_UNIT_DATA_INDICATION, frame.information);
    }
}

void receive_point_to_point(uint8_t line, const L2_FRAME_INFO& frame) {
    const bool user_side = COM_IS_T_Interface(line);
    if (DataLink* link = user_side ? L2_GetMyCB(line, frame.tei) : L2_MDLCheckAvailableTEI(line, frame.tei)) {
        dispatch(*link, frame);
    } else if (user_side) {
        L2_Printf("chn=%d, TE:Received unknown TEI from L1(%d)\r\n", line, frame.tei);
    } else {
        L2_Printf("chn=%d, NT:Received unknown TEI from L1(%d)\r\n", line, frame.tei);
    }
}

}  // namespace

void receive_d_frame(uint8_t line) {
    abi::PEB_RX_FRAME_REC record;
    const auto received = read_frame(line, abi::PEB_RD_D_FRAME, record);
    if (!received) return;
    L2_DisplayFrame(line, received->bytes);

    const auto frame = L2_GetFrameInformation(received->bytes, !COM_IS_T_Interface(line));
    if (!frame) return;
    if (received->too_long) {
        receive_overlong(line, *frame);
    } else if (frame->sapi == kManagementSapi) {
        L2_LayerManagementEntityProcedure(line, received->bytes);
    } else if (frame->sapi != kCallControlSapi) {
        L2_Printf("chn=%d, Unknown SAPI(%d)\r\n", line, frame->sapi);
    } else if (frame->tei == kBroadcastTei) {
        receive_broadcast(line, *frame);
    } else {
        receive_point_to_point(line, *frame);
    }
}

}  // namespace gw::isdn
