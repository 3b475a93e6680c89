// HDLC data between the KORB and a B channel. A transceiver has one controller for it, so a line carries data on one
// of its two circuits at a time.
#pragma once

#include <cstdint>

#include "common/bytes.h"

namespace gw::isdn {

// The KORB's commands, on the main thread.
void ppp_enable(uint8_t circuit);
void ppp_disable(uint8_t circuit);

// A frame comes whole, or as a first part that is kept until the rest comes. A frame that is too long is dropped with
// its first part.
void ppp_store_data_to_tmpbuf(uint8_t circuit, Bytes first_part);
void ppp_xferdata(uint8_t circuit, Bytes data);

// Passes at most one received frame of each line to the KORB. On the layer-1 thread.
void ISDB_L2RxBCHDataService();

}  // namespace gw::isdn
