// TEI management on a T interface (Q.921 5.3): the board asks the network for a TEI, or uses the fixed TEI 0.
#pragma once

#include "app/isdn/l1l2/lapd/tei_message.h"
#include "app/isdn/l1l2/timers.h"

namespace gw::isdn {

void reset_user_side_entity(uint8_t line);

// While the KORB has not said which, this pauses for 50 ms and answers "automatic".
[[nodiscard]] bool L2_IS_AutoTEIMode(uint8_t line);

// Does nothing but on a T interface in fixed mode.
void L2_FixedTEIAssignment(uint8_t line);

// The same for every line, as layer 2 starts.
void L2_InitFixedTEI();

void L2_TE_MdlAssignIndicationProcedure(uint8_t line);
void remove_own_tei(uint8_t line);

void receive_as_user_side(uint8_t line, const TeiMessage& message);
void t202_expired(const COM_TIMER_CELL& timer);

}  // namespace gw::isdn
