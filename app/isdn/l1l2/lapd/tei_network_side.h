// TEI management on an S interface (Q.921 5.3): the board hands out automatic TEIs, accepts fixed ones, and checks
// and removes both.
#pragma once

#include "app/isdn/l1l2/lapd/data_link.h"
#include "app/isdn/l1l2/lapd/tei_message.h"

namespace gw::isdn {

void reset_network_side_entity(uint8_t line);

// The link for a TEI from 0 to 126 that a terminal uses. An unknown one is adopted while a link is free, even an
// automatic one, so that terminals survive a restart of the board. Null when no link is free.
[[nodiscard]] DataLink* L2_AssignReceivedTEIValueFromTE(uint8_t line, uint8_t tei);

// The same, and a terminal for which there is no link is told to give up an automatic TEI.
[[nodiscard]] DataLink* L2_MDLCheckAvailableTEI(uint8_t line, uint8_t tei);

// For both, 127 means every TEI.
void L2_NT_IdentityCheckRequest(uint8_t line, uint8_t tei);
void remove_tei(uint8_t line, uint8_t tei);

void receive_as_network_side(uint8_t line, const TeiMessage& message);
void t201_expired(const COM_TIMER_CELL& timer);

}  // namespace gw::isdn
