// A cell of the table is a slot number, which the trace prints. A handler's name tells where its event comes from, its
// state and its event, and ends with its slot; where several slots do the same, they share the handler of the first.
#include "app/isdn/l1l2/lapd/state_machine.h"

#include "app/isdn/l1l2/lapd/i_queue.h"
#include "app/isdn/l1l2/lapd/procedures.h"
#include "app/isdn/l1l2/lapd/transmit.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/trace.h"

namespace gw::isdn {
namespace {

using enum LinkState;
using enum MailboxId;
using enum TimerId;
using Frame = const L2_FRAME_INFO&;

constexpr uint8_t N200 = 3;

void answer(const DataLink& link, FrameType type, Frame frame) {
    L2_TxUnnumberedFrame(link, type, Role::kResponse, frame.poll_final);
}

void release(DataLink& link, MailboxId to_layer3) {
    discard_i_frames(link);
    L2_SendPrimitiveToL3(link, to_layer3);
    stop_timer(link, T200);
    stop_timer(link, T203);
    L2_NextState(link, Ta);
}

void give_up_tei(DataLink& link) {
    L2_NextState(link, Tu);
    link.tei = kNoTei;
}

void supervise_idle_link(const DataLink& link) {
    stop_timer(link, T200);
    start_timer(link, T203);
}

void take_acknowledgement(DataLink& link, uint8_t nr) {
    if (nr == link.vs) {
        supervise_idle_link(link);
    } else if (nr != link.va) {
        start_timer(link, T200);
    }
    link.va = nr;
}

// True when the frame is the answer to our enquiry, which ends timer recovery.
bool recovered(DataLink& link, Frame frame) {
    if (frame.poll_final && frame.role == Role::kCommand) L2_EnquiryResponse(link);
    if (!accept_nr(link, frame.nr)) return false;
    link.va = frame.nr;
    if (!frame.poll_final || frame.role == Role::kCommand) return false;

    L2_InvokeRetransmission(link, frame.nr);
    L2_NextState(link, Mfe);
    return true;
}

// False when the command has been repeated N200 times.
bool repeat_command(DataLink& link, FrameType type) {
    if (link.rc >= N200) return false;
    ++link.rc;
    L2_TxUnnumberedFrame(link, type, Role::kCommand, true);
    start_timer(link, T200);
    return true;
}

void L2_DoNothing000(DataLink& /*link*/, Frame /*frame*/) {}

void L2_UnexpectedMessage001(DataLink& link, Frame /*frame*/) {
    L2_Printf("L2#%d ID%02d-Unexpected Message\r\n", link.line, link.tei);
}

void L2_Reserved(DataLink& link, Frame /*frame*/) { L2_Printf("L2#%d Reserved\n\r", link.line); }

// ---- I and supervisory frames

void L2_L1MfeICommand002(DataLink& link, Frame frame) {
    receive_i_frame(link, frame);
    if (!accept_nr(link, frame.nr)) return;
    if (link.peer_receiver_busy) {
        link.va = frame.nr;
    } else {
        take_acknowledgement(link, frame.nr);
    }
    signal_queued_i_frames(link);
}

void L2_L1TrICommand003(DataLink& link, Frame frame) {
    receive_i_frame(link, frame);
    if (accept_nr(link, frame.nr)) link.va = frame.nr;
}

void L2_L1MfeRr005(DataLink& link, Frame frame) {
    link.peer_receiver_busy = false;
    L2_RrRnrRejCommon1(link, frame);
    if (!accept_nr(link, frame.nr)) return;
    take_acknowledgement(link, frame.nr);
    signal_queued_i_frames(link);
}

void L2_L1TrRrRej006012(DataLink& link, Frame frame) {
    link.peer_receiver_busy = false;
    if (recovered(link, frame)) supervise_idle_link(link);
}

void L2_L1MfeRnr008(DataLink& link, Frame frame) {
    link.peer_receiver_busy = true;
    L2_RrRnrRejCommon1(link, frame);
    if (!accept_nr(link, frame.nr)) return;
    link.va = frame.nr;
    stop_timer(link, T203);
    start_timer(link, T200);
    signal_queued_i_frames(link);
}

void L2_L1TrRnr009(DataLink& link, Frame frame) {
    link.peer_receiver_busy = true;
    if (recovered(link, frame)) start_timer(link, T200);
}

void L2_L1MfeRej011(DataLink& link, Frame frame) {
    link.peer_receiver_busy = false;
    L2_RrRnrRejCommon1(link, frame);
    if (!accept_nr(link, frame.nr)) return;
    link.va = frame.nr;
    supervise_idle_link(link);
    L2_InvokeRetransmission(link, frame.nr);
}

// ---- Unnumbered frames

void L2_L1TaSabme014(DataLink& link, Frame frame) {
    answer(link, FrameType::UA, frame);
    L2_ClearExceptionConditions(link);
    L2_SendPrimitiveToL3(link, DL_ESTABLISH_INDICATION);
    enter_multiple_frame_operation(link);
}

void L2_L1AeSabme015(DataLink& link, Frame frame) { answer(link, FrameType::UA, frame); }

void L2_L1ArSabme016(DataLink& link, Frame frame) { answer(link, FrameType::DM, frame); }

void L2_L1MfeSabme017(DataLink& link, Frame frame) {
    answer(link, FrameType::UA, frame);
    L2_ClearExceptionConditions(link);
    report_error(link, MdlError::kPeerReestablished);
    if (link.vs != link.va) {
        discard_i_frames(link);
        L2_SendPrimitiveToL3(link, DL_ESTABLISH_INDICATION);
    }
    enter_multiple_frame_operation(link);
}

void L2_L1TaDm020(DataLink& link, Frame frame) {
    if (!frame.poll_final) establish_for_layer3(link);
}

void L2_L1AeDm021(DataLink& link, Frame frame) {
    if (frame.poll_final) release(link, DL_RELEASE_INDICATION);
}

void L2_L1ArDm022(DataLink& link, Frame frame) {
    if (frame.poll_final) release(link, DL_RELEASE_CONFIRM);
}

void L2_L1MfeDm023(DataLink& link, Frame frame) {
    if (frame.poll_final) {
        report_error(link, MdlError::kUnsolicitedDmFinal);
    } else {
        reestablish(link, MdlError::kUnsolicitedDm);
    }
}

void L2_L1TrDm024(DataLink& link, Frame frame) {
    reestablish(link, frame.poll_final ? MdlError::kUnsolicitedDmFinal : MdlError::kUnsolicitedDm);
}

void L2_L1Rel1UiCommand026(DataLink& link, Frame frame) {
    L2_SendMessageToL3(link.line, link.tei, DL_UNIT_DATA_INDICATION, frame.information);
}

void L2_L1MfeDisc031(DataLink& link, Frame frame) {
    answer(link, FrameType::UA, frame);
    release(link, DL_RELEASE_INDICATION);
}

void L2_L1TaUa035(DataLink& link, Frame frame) {
    report_error(link, frame.poll_final ? MdlError::kUnsolicitedUaFinal : MdlError::kUnsolicitedUa);
}

void L2_L1AeUa036(DataLink& link, Frame frame) {
    if (!frame.poll_final) {
        report_error(link, MdlError::kUnsolicitedUa);
        return;
    }
    if (link.layer3_initiated) {
        L2_SendPrimitiveToL3(link, DL_ESTABLISH_CONFIRM);
        L2_Printf("chn=%d, DL_ESTABLISH_CONFIRM(tei:%d)\r\n", link.line, link.tei);
    } else {
        if (link.vs != link.va) {
            discard_i_frames(link);
            L2_SendPrimitiveToL3(link, DL_ESTABLISH_INDICATION);
            L2_Printf("chn=%d, DL_ESTABLISH_INDIICATION(tei:%d)\r\n", link.line, link.tei);
        }
        L2_Printf("chn=%d, UA Error (tei:%d)\r\n", link.line, link.tei);
    }
    enter_multiple_frame_operation(link);
}

void L2_L1ArUa037(DataLink& link, Frame frame) {
    if (frame.poll_final) {
        release(link, DL_RELEASE_CONFIRM);
    } else {
        report_error(link, MdlError::kUnsolicitedUa);
    }
}

void L2_L1MfeTrFrmr041(DataLink& link, Frame /*frame*/) { reestablish(link, MdlError::kFrmrReceived); }

// Faulty frames: an established link is established anew, any other only reports.
template <MdlError Error>
void reestablish_after(DataLink& link, Frame /*frame*/) {
    reestablish(link, Error);
}

template <MdlError Error>
void only_report(DataLink& link, Frame /*frame*/) {
    report_error(link, Error);
}

// ---- Layer 1 has gone down

void L2_L1AaPersistentDeactivation048(DataLink& link, Frame /*frame*/) { L2_NextState(link, Tu); }

void L2_L1EatPersistentDeactivation049(DataLink& link, Frame /*frame*/) {
    L2_SendPrimitiveToL3(link, DL_RELEASE_INDICATION);
    L2_NextState(link, Tu);
}

void L2_L1ArPersistentDeactivation052(DataLink& link, Frame /*frame*/) { release(link, DL_RELEASE_CONFIRM); }

void L2_L1TrPersistentDeactivation053(DataLink& link, Frame /*frame*/) { release(link, DL_RELEASE_INDICATION); }

// ---- Requests from layer 3

void L2_L3TuDlEstablishRequest056(DataLink& link, Frame frame) {
    if (!COM_IS_T_Interface(link.line)) {
        L2_UnexpectedMessage001(link, frame);
        return;
    }
    MDL_SendPrimitiveToMDL(link.line, link.tei, MdlCode::MDL_ASSIGN_INDICATION);
    L2_NextState(link, Eat);
    L2_Printf("id=%d, L2_L3TuDlEstablishRequest056:%d, %d , %d\r\n", link.line, kCallControlSapi, link.tei, raw(Eat));
}

void L2_L3AaDlEstablishRequest057(DataLink& link, Frame /*frame*/) { L2_NextState(link, Eat); }

void L2_L3TaDlEstablishRequest058(DataLink& link, Frame /*frame*/) { establish_for_layer3(link); }

void L2_L3AeDlEstablishRequest059(DataLink& link, Frame /*frame*/) {
    discard_i_frames(link);
    link.layer3_initiated = true;
}

void L2_L3MfeTrDlEstablishRequest060(DataLink& link, Frame /*frame*/) {
    discard_i_frames(link);
    establish_for_layer3(link);
}

void L2_L3TaDlReleaseRequest063(DataLink& link, Frame /*frame*/) { L2_SendPrimitiveToL3(link, DL_RELEASE_CONFIRM); }

void L2_L3MfeDlReleaseRequest065(DataLink& link, Frame /*frame*/) {
    discard_i_frames(link);
    link.rc = 0;
    L2_TxUnnumberedFrame(link, FrameType::DISC, Role::kCommand, true);
    stop_timer(link, T203);
    start_timer(link, T200);
    L2_NextState(link, Ar);
}

// Unit data for a single TEI is never sent. A broadcast does not come through the table.
void L2_L3TuDlUnitDataRequest069(DataLink& link, Frame /*frame*/) {
    MDL_SendPrimitiveToMDL(link.line, link.tei, MdlCode::MDL_ASSIGN_INDICATION);
    L2_NextState(link, Aa);
}

void L2_L3AaDlUnitDataRequest070(DataLink& link, Frame /*frame*/) { L2_NextState(link, Aa); }

void L2_L3AeDlDataRequest075(DataLink& link, Frame frame) { queue_i_frame(link, frame.information); }

// ---- Primitives from the management entity

void L2_MdlTuMdlAssignRequest078(DataLink& link, Frame /*frame*/) { L2_NextState(link, Ta); }

void L2_MdlAaMdlErrorResponse082(DataLink& link, Frame /*frame*/) { give_up_tei(link); }

void L2_MdlEatMdlErrorResponse083(DataLink& link, Frame /*frame*/) {
    L2_SendPrimitiveToL3(link, DL_RELEASE_INDICATION);
    give_up_tei(link);
}

void L2_MdlTaMdlRemoveRequest085(DataLink& link, Frame /*frame*/) {
    L2_Printf("chn=%d, ID REMOVED:%d\r\n", link.line, link.tei);
    if (link.state != Ta) release(link, link.state == Ar ? DL_RELEASE_CONFIRM : DL_RELEASE_INDICATION);
    give_up_tei(link);
}

void L2_MdlTuMdlRemoveRequest090(DataLink& link, Frame /*frame*/) {
    L2_SendPrimitiveToL3(link, TEI_REMOVAL_INDICATION);
    reset_link(link);
}

// ---- The link's own primitives

void L2_SelfMfeTrSetOwnReceiverBusy092(DataLink& link, Frame /*frame*/) {
    if (!link.own_receiver_busy) acknowledge(link, FrameType::RNR, false);
    link.own_receiver_busy = true;
}

void L2_SelfMfeTrClearOwnReceiverBusy094(DataLink& link, Frame /*frame*/) {
    if (link.own_receiver_busy) acknowledge(link, FrameType::RR, false);
    link.own_receiver_busy = false;
}

void L2_SelfMfeTrAcknowledgePending096(DataLink& link, Frame /*frame*/) {
    if (link.acknowledge_pending) acknowledge(link, FrameType::RR, false);
}

// ---- Timers

void L2_AeTimerT200Expiry110(DataLink& link, Frame /*frame*/) {
    if (repeat_command(link, FrameType::SABME)) return;
    report_error(link, MdlError::kSabmeUnanswered);
    release(link, DL_RELEASE_INDICATION);
}

void L2_ArTimerT200Expiry111(DataLink& link, Frame /*frame*/) {
    if (repeat_command(link, FrameType::DISC)) return;
    report_error(link, MdlError::kDiscUnanswered);
    release(link, DL_RELEASE_INDICATION);
}

void L2_MfeTimerT200Expiry112(DataLink& link, Frame /*frame*/) {
    L2_TransmitEnquiry(link);
    link.rc = 1;
    L2_NextState(link, Tr);
}

void L2_TrTimerT200Expiry113(DataLink& link, Frame /*frame*/) {
    if (link.rc < N200) {
        L2_TransmitEnquiry(link);
        ++link.rc;
    } else {
        reestablish(link, MdlError::kEnquiryUnanswered);
    }
}

void L2_MfeTimerT203Expiry115(DataLink& link, Frame /*frame*/) {
    L2_TransmitEnquiry(link);
    link.rc = 0;
    L2_NextState(link, Tr);
}

// clang-format off
constexpr uint8_t L2_JumpTable[30][8] = {
    // Tu   Aa  Eat   Ta   Ae   Ar  Mfe   Tr
    {   0,   0,   0,   0,   0,   0,   2,   3},  // I
    {   0,   0,   0,   0,   0,   0,   5,   6},  // RR
    {   0,   0,   0,   0,   0,   0,   8,   9},  // RNR
    {   0,   0,   0,   0,   0,   0,  11,   6},  // REJ
    {   0,   0,   0,  14,  15,  16,  17,  18},  // SABME
    {   0,   0,   0,  20,  21,  22,  23,  24},  // DM
    {   0,   0,   0,  26,  26,   0,  26,  26},  // UI
    {   0,   0,   0,  28,  29,  30,  31,  32},  // DISC
    {   0,   0,   0,  35,  36,  37,  38,  38},  // UA
    {   0,   0,   0,   0,   0,   0,  41,  41},  // FRMR
    {   0,   0,   0,   0,   0,   0,   0,   0},  // XID
    {   0,  48,  49,  50,  54,  52,  54,  53},  // persistent deactivation
    {  56,  57,   0,  58,  59,   0,  60,  60},  // DL-ESTABLISH request
    {   0,   0,   0,  63,  64,   0,  65,  66},  // DL-RELEASE request
    {  69,  70,  71,  72,  72,   0,  72,  72},  // DL-UNIT DATA request
    {   0,   0,   0,   0,  75,   0,  76,  76},  // DL-DATA request
    {  78,  79,  80,   0,   0,   0,   0,   0},  // MDL-ASSIGN request
    {   0,  82,  83,  84,   0,   0,   0,   0},  // MDL-ERROR response
    {  90,   0,   0,  85,  86,  87,  88,  89},  // MDL-REMOVE request
    {   0,   0,   0,   0,   0,   0,   0,   0},  // not in use
    {   0,   0,   0,   0,   0,   0,   0,   0},  // not in use
    {   0,   0,   0,   0,   0,   0,  92,  92},  // set own receiver busy
    {   0,   0,   0,   0,   0,   0,  94,  94},  // clear own receiver busy
    {   0,   0,   0,   0,   0,   0,  96,  96},  // acknowledge pending
    {   0,   0,   0,  99,  99,  99,  98,  98},  // undefined control field
    {   0,   0,   0, 102, 102, 102, 101, 101},  // I field not permitted
    {   0,   0,   0, 105, 105, 105, 104, 104},  // wrong length
    {   0,   0,   0, 108, 108, 108, 107, 107},  // frame too long
    {   0,   0,   0,   0, 110, 111, 112, 113},  // T200 expiry
    {   0,   0,   0,   0,   0,   0, 115,   0},  // T203 expiry
};
// clang-format on

using Handler = void (*)(DataLink& link, Frame frame);

constexpr auto L2_PTPDLPMessageFuncTable = [] {
    std::array<Handler, 116> table{};
    table.fill(L2_Reserved);
    const auto serve = [&table](std::initializer_list<size_t> slots, Handler handler) {
        for (const size_t slot : slots) table[slot] = handler;
    };
    serve({0, 50, 64, 72}, L2_DoNothing000);
    serve({1}, L2_UnexpectedMessage001);
    serve({2}, L2_L1MfeICommand002);
    serve({3}, L2_L1TrICommand003);
    serve({5}, L2_L1MfeRr005);
    serve({6, 12}, L2_L1TrRrRej006012);
    serve({8}, L2_L1MfeRnr008);
    serve({9}, L2_L1TrRnr009);
    serve({11}, L2_L1MfeRej011);
    serve({14}, L2_L1TaSabme014);
    serve({15, 30}, L2_L1AeSabme015);
    serve({16, 28, 29}, L2_L1ArSabme016);
    serve({17, 18}, L2_L1MfeSabme017);
    serve({20}, L2_L1TaDm020);
    serve({21}, L2_L1AeDm021);
    serve({22}, L2_L1ArDm022);
    serve({23}, L2_L1MfeDm023);
    serve({24}, L2_L1TrDm024);
    serve({26}, L2_L1Rel1UiCommand026);
    serve({31, 32}, L2_L1MfeDisc031);
    serve({35, 38}, L2_L1TaUa035);
    serve({36}, L2_L1AeUa036);
    serve({37}, L2_L1ArUa037);
    serve({41}, L2_L1MfeTrFrmr041);
    serve({48}, L2_L1AaPersistentDeactivation048);
    serve({49}, L2_L1EatPersistentDeactivation049);
    serve({52}, L2_L1ArPersistentDeactivation052);
    serve({53, 54}, L2_L1TrPersistentDeactivation053);
    serve({56}, L2_L3TuDlEstablishRequest056);
    serve({57, 71}, L2_L3AaDlEstablishRequest057);
    serve({58, 80}, L2_L3TaDlEstablishRequest058);
    serve({59}, L2_L3AeDlEstablishRequest059);
    serve({60}, L2_L3MfeTrDlEstablishRequest060);
    serve({63}, L2_L3TaDlReleaseRequest063);
    serve({65, 66}, L2_L3MfeDlReleaseRequest065);
    serve({69}, L2_L3TuDlUnitDataRequest069);
    serve({70}, L2_L3AaDlUnitDataRequest070);
    serve({75, 76}, L2_L3AeDlDataRequest075);
    serve({78, 79}, L2_MdlTuMdlAssignRequest078);
    serve({82, 84}, L2_MdlAaMdlErrorResponse082);
    serve({83}, L2_MdlEatMdlErrorResponse083);
    serve({85, 86, 87, 88, 89}, L2_MdlTaMdlRemoveRequest085);
    serve({90}, L2_MdlTuMdlRemoveRequest090);
    serve({92}, L2_SelfMfeTrSetOwnReceiverBusy092);
    serve({94}, L2_SelfMfeTrClearOwnReceiverBusy094);
    serve({96}, L2_SelfMfeTrAcknowledgePending096);
    serve({98}, reestablish_after<MdlError::kUndefinedControlField>);
    serve({99}, only_report<MdlError::kUndefinedControlField>);
    serve({101}, reestablish_after<MdlError::kIFieldNotPermitted>);
    serve({102}, only_report<MdlError::kIFieldNotPermitted>);
    serve({104}, reestablish_after<MdlError::kWrongLength>);
    serve({105}, only_report<MdlError::kWrongLength>);
    serve({107}, reestablish_after<MdlError::kFrameTooLong>);
    serve({108}, only_report<MdlError::kFrameTooLong>);
    serve({110}, L2_AeTimerT200Expiry110);
    serve({111}, L2_ArTimerT200Expiry111);
    serve({112}, L2_MfeTimerT200Expiry112);
    serve({113}, L2_TrTimerT200Expiry113);
    serve({115}, L2_MfeTimerT203Expiry115);
    return table;
}();

}  // namespace

void dispatch(DataLink& link, const L2_FRAME_INFO& frame) {
    const uint8_t state = raw(link.state.load());
    const uint8_t slot = L2_JumpTable[raw(frame.event)][state];
    L2_PrintfLinestate(link.line, state, raw(frame.event), slot);
    L2_PTPDLPMessageFuncTable[slot](link, frame);
}

}  // namespace gw::isdn
