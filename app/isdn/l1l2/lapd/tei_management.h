// The layer management entity of each line: it passes its work to the procedures of the line's side, and acts on the
// data links' errors. Layer-2 thread only, unless noted.
#pragma once

#include "app/isdn/l1l2/lapd/tei_message.h"

namespace gw::isdn {

void init_management_entities();

// Serves a request for the fixed TEI, and one entry of MDLPRIMQ.
void L2_MdlProcessL2Primitive(uint8_t line);

// A received frame of SAPI 63.
void L2_LayerManagementEntityProcedure(uint8_t line, Bytes frame);

// Any thread: the line has been put in fixed-TEI mode.
void request_fixed_tei(uint8_t line);

// Any thread: starts an identity request on a T interface, or an identity check on an S interface, where kNoTei checks
// all. Other types start nothing.
void L2_MonitorIdCommand(uint8_t line, TeiMessageType type, uint8_t tei);

}  // namespace gw::isdn
