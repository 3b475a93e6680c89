// The requests to the DSP library whose completion call control follows: each has an id, and a node until it ends.
#pragma once

#include "app/callctl/voice/port.h"
#include "app/dspctl/dctl.h"

namespace gw::callctl {

// A new request on the port's connection. An asynchronous one ends in CheckResult_PEP.
[[nodiscard]] dspctl::DctlRequest begin_request(Port port, bool asynchronous = false);

// Takes the library's result, ends the request unless it is still pending, and gives the result back.
int settle_request(Port port, const dspctl::DctlRequest& request, int status);

// Runs on the DSP's receive thread, the timer thread or the sender's.
void CheckResult_PEP(uint32_t connection, dspctl::CommandLevel level, int status, Bytes response, uint32_t ReqId);

// The same without regard to T.38.
void CheckResult_P2P(uint32_t connection, dspctl::CommandLevel level, int status, Bytes response, uint32_t ReqId);

// Waits until no request is open, for at most that long; false when some still are.
bool CondDelay(unsigned seconds);

// Creates the port's connection on its time slot. The connection id, or -1 when the library holds none afterwards.
[[nodiscard]] int32_t CreatePOTSEndPointPort(Port port, uint32_t device, dspctl::ConnectionType type);

void GlobalInit();

}  // namespace gw::callctl
