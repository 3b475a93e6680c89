#include "app/isdn/l1l2/lapd/procedures.h"

#include "app/isdn/l1l2/lapd/i_queue.h"
#include "app/isdn/l1l2/lapd/transmit.h"
#include "app/isdn/l1l2/trace.h"

namespace gw::isdn {
namespace {

FrameType receiver_status(const DataLink& link) { return link.own_receiver_busy ? FrameType::RNR : FrameType::RR; }

void L2_EstablishDataLink(DataLink& link, bool layer3_initiated) {
    L2_ClearExceptionConditions(link);
    link.rc = 0;
    link.last_sent.reset();
    link.layer3_initiated = layer3_initiated;
    L2_TxUnnumberedFrame(link, FrameType::SABME, Role::kCommand, true);
    stop_timer(link, TimerId::T203);
    start_timer(link, TimerId::T200);
    L2_NextState(link, LinkState::Ae);
}

void take_message(DataLink& link, const L2_FRAME_INFO& frame) {
    link.vr = (link.vr + 1) % kSequenceModulus;
    link.reject_exception = false;
    L2_SendMessageToL3(link.line, link.tei, MailboxId::DL_DATA_INDICATION, frame.information);
    if (frame.poll_final || link.acknowledge_pending) return;

    // An I frame of our own may yet carry the acknowledgement.
    link.acknowledge_pending = true;
    L2_SendPrimitiveToItself(link, L2_EVENT::kAcknowledgePending);
}

}  // namespace

void report_error(const DataLink& link, MdlError error) {
    MDL_SendPrimitiveToMDL(link.line, link.tei, MdlCode::MDL_ERROR_INDICATION, raw(error));
}

void L2_ClearExceptionConditions(DataLink& link) {
    link.peer_receiver_busy = link.reject_exception = link.own_receiver_busy = link.acknowledge_pending = false;
}

void establish_for_layer3(DataLink& link) { L2_EstablishDataLink(link, true); }

void reestablish(DataLink& link, MdlError error) {
    report_error(link, error);
    L2_EstablishDataLink(link, false);
}

void L2_NRErrorRecovery(DataLink& link) { reestablish(link, MdlError::kSequenceError); }

void enter_multiple_frame_operation(DataLink& link) {
    link.vs = link.va = link.vr = 0;
    stop_timer(link, TimerId::T200);
    start_timer(link, TimerId::T203);
    L2_NextState(link, LinkState::Mfe);
}

void discard_i_frames(DataLink& link) {
    COM_DiscardQ(link.i_queue);
    link.last_sent.reset();
}

void acknowledge(DataLink& link, FrameType type, bool final) {
    L2_TxSupervisoryFrame(link, type, Role::kResponse, final);
    link.acknowledge_pending = false;
}

void L2_EnquiryResponse(DataLink& link) { acknowledge(link, receiver_status(link), true); }

void L2_TransmitEnquiry(DataLink& link) {
    L2_TxSupervisoryFrame(link, receiver_status(link), Role::kCommand, true);
    link.acknowledge_pending = false;
    start_timer(link, TimerId::T200);
}

void L2_InvokeRetransmission(DataLink& link, uint8_t nr) {
    while (link.vs != nr) {
        link.vs = (link.vs + kSequenceModulus - 1) % kSequenceModulus;
        if (!L2_BackTrackAlongIQueue(link)) L2_Printf("L2#%d ID%d Back Tracking Error\r\n", link.line, link.tei);
    }
    signal_queued_i_frames(link);
}

void L2_RrRnrRejCommon1(DataLink& link, const L2_FRAME_INFO& frame) {
    if (!frame.poll_final) return;
    if (frame.role == Role::kCommand) {
        L2_EnquiryResponse(link);
    } else {
        report_error(link, MdlError::kUnsolicitedSupervisory);
    }
}

void receive_i_frame(DataLink& link, const L2_FRAME_INFO& frame) {
    if (!link.own_receiver_busy) {
        if (frame.ns == link.vr) {
            take_message(link, frame);
        } else if (!link.reject_exception) {
            link.reject_exception = true;
            acknowledge(link, FrameType::REJ, frame.poll_final);
            return;
        }
    }
    if (frame.poll_final) L2_EnquiryResponse(link);
}

bool accept_nr(DataLink& link, uint8_t nr) {
    if (L2_Between(link.va, nr, link.vs)) return true;
    L2_NRErrorRecovery(link);
    return false;
}

}  // namespace gw::isdn
