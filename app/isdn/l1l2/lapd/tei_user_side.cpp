#include "app/isdn/l1l2/lapd/tei_user_side.h"

#include "app/callctl/board/isdn_commands.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/isdn/l1l2/lapd/data_link.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/trace.h"

namespace gw::isdn {
namespace {

constexpr uint8_t N202 = 3;
constexpr uint8_t kRequestTimerKey = 0;  // stands for the TEI in T202's key
constexpr uint32_t kUnsetModePauseMs = 50;

// Ri of the identity request that awaits its answer, by line.
std::array<std::optional<uint16_t>, core::kMaxLines> pending_reference;

uint16_t L2_GenerateReferenceNumber(uint8_t line) { return static_cast<uint16_t>(TIME_TICK_10ms * 8 | line); }

bool has_tei(const DataLink& link) { return link.state >= LinkState::Ta; }

bool names_own_tei(const TeiMessage& message, const DataLink& link) {
    return has_tei(link) && (message.tei == kBroadcastTei || message.tei == link.tei);
}

void end_request(uint8_t line) {
    COM_DeleteTimer(L2_TmrBlk, line, kRequestTimerKey, TimerId::T202);
    pending_reference[line].reset();
}

void take_tei(uint8_t line, uint8_t tei) {
    end_request(line);
    first_link(line).tei = tei;
    L2_LMESendPrimitiveToL2(first_link(line), L2_EVENT::kMdlAssignRequest);
}

uint16_t request_identity(uint8_t line, uint8_t attempt) {
    const uint16_t reference = L2_GenerateReferenceNumber(line);
    pending_reference[line] = reference;
    send_tei_message(line, TeiMessageType::kIdentityRequest, reference, kBroadcastTei);
    L2_StartTimer(line, kRequestTimerKey, TimerId::T202, attempt);
    return reference;
}

void identity_assigned(uint8_t line, const TeiMessage& message) {
    if (message.reference != pending_reference[line]) return;
    if (!is_automatic(message.tei)) {
        L2_Printf("chn= %d MDL Unknown LME Identifier(%02d)\r\n", line, message.entity);
        return;
    }
    take_tei(line, message.tei);
    L2_Printf("chn =%d ID ASSIGNED:%d\r\n", line, message.tei);
}

// T202 runs on, so the request is repeated.
void identity_denied(uint8_t line, const TeiMessage& message) {
    if (message.reference != pending_reference[line]) return;
    pending_reference[line].reset();
    if (message.tei == kBroadcastTei) L2_Printf("chn=%d MDL No TEI value available\r\n", line);
}

void answer_identity_check(const DataLink& link) {
    send_tei_message(link.line, TeiMessageType::kIdentityCheckResponse, L2_GenerateReferenceNumber(link.line),
                     link.tei);
    L2_Printf("chn=%d ID CHECK RESPONSE:%d\r\n", link.line, link.tei);
}

}  // namespace

void reset_user_side_entity(uint8_t line) { pending_reference[line].reset(); }

bool L2_IS_AutoTEIMode(uint8_t line) {
    if (callctl::g_oL2TeiMode[line] == callctl::TeiMode::kNotSet) core::msleep(kUnsetModePauseMs);
    return callctl::g_oL2TeiMode[line] != callctl::TeiMode::kFixed;
}

void L2_FixedTEIAssignment(uint8_t line) {
    if (!COM_IS_T_Interface(line) || L2_IS_AutoTEIMode(line)) return;
    take_tei(line, kFixedTei);
    core::mt_printf("L2_FixedTEIAssignment \r\n");
}

void L2_InitFixedTEI() {
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) L2_FixedTEIAssignment(line);
}

void L2_TE_MdlAssignIndicationProcedure(uint8_t line) {
    if (L2_IS_AutoTEIMode(line)) {
        const uint16_t reference = request_identity(line, 0);
        L2_Printf("chn=%d, ID REQUEST:%X\r\n", line, reference);
    } else {
        take_tei(line, kFixedTei);
        core::mt_printf("L2_TE_MdlAssignIndicationProcedure \r\n");
    }
}

void remove_own_tei(uint8_t line) {
    if (has_tei(first_link(line))) L2_LMESendPrimitiveToL2(first_link(line), L2_EVENT::kMdlRemoveRequest);
}

void receive_as_user_side(uint8_t line, const TeiMessage& message) {
    if (message.entity != kManagementEntityId) {
        L2_Printf("chn=%d, User:MDL Unknown LME Identifier(%02d)\r\n", line, message.entity);
        return;
    }
    const DataLink& link = first_link(line);
    switch (message.type) {
        case TeiMessageType::kIdentityAssigned: identity_assigned(line, message); break;
        case TeiMessageType::kIdentityDenied: identity_denied(line, message); break;
        case TeiMessageType::kIdentityCheckRequest:
            if (names_own_tei(message, link)) answer_identity_check(link);
            break;
        case TeiMessageType::kIdentityRemove:
            if (names_own_tei(message, link)) remove_own_tei(line);
            break;
        default: L2_Printf("chn=%d, User:MDL Incompatable message type(%02d)\r\n", line, raw(message.type)); break;
    }
}

void t202_expired(const COM_TIMER_CELL& timer) {
    const uint8_t line = timer.channel;
    if (first_link(line).tei != kNoTei) return;  // the answer came as the timer ran out

    if (const auto attempt = static_cast<uint8_t>(timer.count + 1); attempt < N202) {
        const uint16_t reference = request_identity(line, attempt);
        L2_Printf("chn= %d, ID REQUEST:%X\r\n", line, reference);
    } else {
        pending_reference[line].reset();
        L2_LMESendPrimitiveToL2(first_link(line), L2_EVENT::kMdlErrorResponse);
    }
}

}  // namespace gw::isdn
