#include "app/isdn/l1l2/lapd/tei_network_side.h"

#include "app/isdn/l1l2/trace.h"

namespace gw::isdn {
namespace {

struct ManagementEntity {
    bool check_pending = false;
    bool terminal_heard = false;  // ever: from then on a check gets one try, not two
    uint8_t next_tei = kFirstAutomaticTei;
};

std::array<ManagementEntity, core::kMaxLines> Mgmt_Entity;

DataLink* free_link(uint8_t line) { return L2_GetMyCB(line, kNoTei); }

bool is_named(const DataLink& link, uint8_t tei) {
    return link.tei != kNoTei && (tei == kBroadcastTei || link.tei == tei);
}

// There are more automatic TEIs than links, so one is always free.
uint8_t next_automatic_tei(uint8_t line) {
    uint8_t& next = Mgmt_Entity[line].next_tei;
    for (;;) {
        const uint8_t tei = next;
        next = tei == kLastAutomaticTei ? kFirstAutomaticTei : tei + 1;
        if (L2_GetMyCB(line, tei) == nullptr) return tei;
    }
}

// A free link takes up a TEI that a terminal already uses.
DataLink* adopt(uint8_t line, uint8_t tei) {
    DataLink* link = free_link(line);
    if (link == nullptr) return nullptr;

    link->tei = tei;
    link->identity_checked = false;  // that may still be set for the link's last terminal
    L2_NextState(*link, LinkState::Ta);
    return link;
}

void forget_check_results(uint8_t line) {
    for (DataLink& link : links_of(line)) link.identity_checked = false;
}

void send_check_request(uint8_t line, uint8_t tei, uint8_t attempt) {
    send_tei_message(line, TeiMessageType::kIdentityCheckRequest, 0, tei);
    L2_StartTimer(line, tei, TimerId::T201, attempt);
}

void identity_request(uint8_t line, uint16_t reference) {
    Mgmt_Entity[line].terminal_heard = true;
    const uint8_t tei = next_automatic_tei(line);
    DataLink* link = free_link(line);
    if (link == nullptr) {
        send_tei_message(line, TeiMessageType::kIdentityDenied, reference, kBroadcastTei);
        L2_Printf("chn=%d, ID DENIED(%X)\r\n", line, reference);
        return;
    }
    link->tei = tei;
    link->identity_checked = true;
    send_tei_message(line, TeiMessageType::kIdentityAssigned, reference, tei);
    L2_LMESendPrimitiveToL2(*link, L2_EVENT::kMdlAssignRequest);
    L2_Printf("chn=%d, ID ASSIGNED:%d\r\n", line, tei);

    // Makes room for the next terminal, if any of these has gone.
    if (free_link(line) == nullptr) L2_NT_IdentityCheckRequest(line, kBroadcastTei);
}

void note_identity(uint8_t line, uint8_t tei) {
    DataLink* link = L2_AssignReceivedTEIValueFromTE(line, tei);
    if (link == nullptr) {
        if (!is_automatic(tei)) return;
        remove_tei(line, tei);
        L2_Printf("chn=%d, ID REMOVAL(%d) - Unassigned TEI\r\n", line, tei);
    } else if (link->identity_checked) {
        remove_tei(line, tei);
        L2_Printf("chn=%d, ID REMOVAL(%d) - Duplicated TEI\r\n", line, tei);
    } else {
        link->identity_checked = true;
    }
}

void identity_check_response(uint8_t line, Bytes indicators) {
    Mgmt_Entity[line].terminal_heard = true;
    for (const uint8_t indicator : indicators) {
        const uint8_t tei = indicator >> 1;
        if (tei == kBroadcastTei) break;
        note_identity(line, tei);
    }
}

}  // namespace

void reset_network_side_entity(uint8_t line) { Mgmt_Entity[line] = {}; }

DataLink* L2_AssignReceivedTEIValueFromTE(uint8_t line, uint8_t tei) {
    if (DataLink* known = L2_GetMyCB(line, tei)) return known;
    DataLink* link = adopt(line, tei);
    if (link != nullptr) L2_Printf("chn=%d, RCV ID ASSIGNED:%d\r\n", line, tei);
    return link;
}

DataLink* L2_MDLCheckAvailableTEI(uint8_t line, uint8_t tei) {
    if (DataLink* known = L2_GetMyCB(line, tei)) return known;
    DataLink* link = adopt(line, tei);
    if (link != nullptr) {
        L2_Printf("chn=%d, ID ASSIGNED:%d\r\n", line, tei);
    } else if (is_automatic(tei)) {
        MDL_SendPrimitiveToMDL(line, tei, MdlCode::MDL_REMOVE_INDICATION);
    }
    return link;
}

void L2_NT_IdentityCheckRequest(uint8_t line, uint8_t tei) {
    if (Mgmt_Entity[line].check_pending) return;
    Mgmt_Entity[line].check_pending = true;
    forget_check_results(line);
    send_check_request(line, tei, 0);
    L2_Printf("chn=%d, ID CHECK REQUEST:%d\r\n", line, tei);
}

void remove_tei(uint8_t line, uint8_t tei) {
    // Twice, against loss (Q.921 5.3.4).
    send_tei_message(line, TeiMessageType::kIdentityRemove, 0, tei);
    send_tei_message(line, TeiMessageType::kIdentityRemove, 0, tei);

    // The request must find the link in Tu: only there is layer 3 told that the TEI is gone.
    for (DataLink& link : links_of(line)) {
        if (!is_named(link, tei)) continue;
        L2_LMESendPrimitiveToL2(link, L2_EVENT::kMdlRemoveRequest);
        L2_NextState(link, LinkState::Tu);
    }
    if (tei == kBroadcastTei) {
        L2_Printf("chn=%d, ALL ID REMOVE REQUEST\r\n", line);
    } else {
        L2_Printf("chn=%d, ID REMOVE REQUEST:%d\r\n", line, tei);
    }
}

void receive_as_network_side(uint8_t line, const TeiMessage& message) {
    if (message.entity != kManagementEntityId) {
        L2_Printf("chn=%d, Netsowk:MDL Unknown LME Identifier(%02d)\r\n", line, message.entity);
        return;
    }
    switch (message.type) {
        case TeiMessageType::kIdentityRequest: identity_request(line, message.reference); break;
        case TeiMessageType::kIdentityCheckResponse: identity_check_response(line, message.indicators); break;
        case TeiMessageType::kIdentityVerify: L2_NT_IdentityCheckRequest(line, message.tei); break;
        default: L2_Printf("chn=%d, Network:MDL Incompatable message type(%02d)\r\n", line, raw(message.type)); break;
    }
}

void t201_expired(const COM_TIMER_CELL& timer) {
    const uint8_t line = timer.channel;
    ManagementEntity& entity = Mgmt_Entity[line];
    if (!entity.terminal_heard && timer.count == 0) {
        send_check_request(line, timer.tei, 1);
        return;
    }
    for (DataLink& link : links_of(line)) {
        if (!is_named(link, timer.tei) || link.identity_checked) continue;
        if (entity.terminal_heard) {
            remove_tei(line, link.tei);
        } else {
            L2_SendPrimitiveToL3(link, MailboxId::TEI_REMOVAL_INDICATION);
            reset_link(link);
        }
    }
    forget_check_results(line);
    entity.check_pending = false;
}

}  // namespace gw::isdn
