#include "app/isdn/l1l2/lapd/tei_management.h"

#include "app/isdn/l1l2/lapd/tei_network_side.h"
#include "app/isdn/l1l2/lapd/tei_user_side.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/trace.h"

namespace gw::isdn {
namespace {

std::array<std::atomic<bool>, core::kMaxLines> fixed_tei_wanted;

// These suggest that two terminals have the same TEI, or that its terminal has gone (Q.921 appendix II).
bool casts_doubt_on_tei(MdlError error) {
    return error == MdlError::kUnsolicitedUaFinal || error == MdlError::kUnsolicitedUa ||
           error == MdlError::kSabmeUnanswered || error == MdlError::kDiscUnanswered;
}

void remove(uint8_t line, uint8_t tei) { COM_IS_T_Interface(line) ? remove_own_tei(line) : remove_tei(line, tei); }

void error_procedure(uint8_t line, uint8_t tei, MdlError error) {
    if (casts_doubt_on_tei(error) && (!COM_IS_T_Interface(line) || L2_IS_AutoTEIMode(line))) remove(line, tei);
    L2_PrintfL2_MdlErrorString(line, tei, raw(error));
}

void assign(uint8_t line) {
    if (COM_IS_T_Interface(line)) {
        L2_TE_MdlAssignIndicationProcedure(line);
    } else {
        L2_Printf("chn=%d, MDL Primitive Error - MDL_ASSIGN_INDICATION\r\n", line);
    }
}

void L2_MonProcessIdRequest(uint8_t line) {
    if (COM_IS_T_Interface(line)) MDL_SendPrimitiveToMDL(line, kNoTei, MdlCode::MDL_ASSIGN_INDICATION);
}

void L2_MonProcessIdCheckRequest(uint8_t line, uint8_t tei) {
    if (COM_IS_T_Interface(line)) return;
    MDL_SendPrimitiveToMDL(line, tei == kNoTei ? kBroadcastTei : tei, MdlCode::MDL_ID_CHECK_REQUEST);
}

}  // namespace

void init_management_entities() {
    for (uint8_t line = 0; line < core::kMaxLines; ++line) {
        reset_user_side_entity(line);
        reset_network_side_entity(line);
    }
}

void L2_MdlProcessL2Primitive(uint8_t line) {
    if (fixed_tei_wanted[line].exchange(false)) L2_FixedTEIAssignment(line);

    const auto primitive = BRI_Get4ByteFromHDLCQueue(MDLPRIMQ[line]);
    if (!primitive) return;
    const uint8_t tei = (*primitive)[1];
    switch (MdlCode{(*primitive)[2]}) {
        case MdlCode::MDL_ASSIGN_INDICATION: assign(line); break;
        case MdlCode::MDL_ERROR_INDICATION: error_procedure(line, tei, MdlError{(*primitive)[3]}); break;
        case MdlCode::MDL_REMOVE_INDICATION: remove(line, tei); break;
        case MdlCode::MDL_ID_CHECK_REQUEST: L2_NT_IdentityCheckRequest(line, tei); break;
    }
}

void L2_LayerManagementEntityProcedure(uint8_t line, Bytes frame) {
    const auto message = parse_tei_message(frame);
    if (!message) return;
    COM_IS_T_Interface(line) ? receive_as_user_side(line, *message) : receive_as_network_side(line, *message);
}

void request_fixed_tei(uint8_t line) {
    if (line < core::kMaxLines) fixed_tei_wanted[line] = true;
}

void L2_MonitorIdCommand(uint8_t line, TeiMessageType type, uint8_t tei) {
    if (line >= core::MAX_PORT_NUM) return;
    if (type == TeiMessageType::kIdentityRequest) L2_MonProcessIdRequest(line);
    if (type == TeiMessageType::kIdentityCheckRequest) L2_MonProcessIdCheckRequest(line, tei);
}

}  // namespace gw::isdn
