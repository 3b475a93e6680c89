// The Ethernet transport: one CSME socket for all devices, and the DSP receive thread.
#pragma once

#include "app/dspctl/transport/interface.h"

namespace gw::dspctl {

// Opens the socket, starts the thread and fills `operations`.
[[nodiscard]] int TETH_Init(GtlReadCallback callback, GtlItfOps& operations);

// One pass of the receive thread: takes a message from the readable socket and hands it to the callback.
void TETH_RcvHandler(int socket);

// Traces a device's MAC and whether its messages are acknowledged.
void print_devinfo(const CsmeItfData& data);

}  // namespace gw::dspctl
