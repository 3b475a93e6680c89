// The point-to-point procedures of LAPD (Q.921 5, annex B), as a table of states and events. Layer-2 thread only.
#pragma once

#include "app/isdn/l1l2/lapd/data_link.h"

namespace gw::isdn {

// The frame names the event. For layer 3's requests, `information` is the message.
void dispatch(DataLink& link, const L2_FRAME_INFO& frame);

inline void dispatch(DataLink& link, L2_EVENT event) { dispatch(link, {.event = event}); }

}  // namespace gw::isdn
