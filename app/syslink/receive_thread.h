// The receive side: reads the two sockets and fires the timers, so every resend happens on its thread too.
#pragma once

namespace gw::syslink {

// Opens the sockets and the side's queue, and then starts its thread. After a failure, terminate.
[[nodiscard]] bool open_receive_side();
[[nodiscard]] bool ptPktRxInitialize();
void ptPktRxTerminate();

// Reads and processes one datagram; false when none was waiting.
bool ptPktRxRcvProcess(int socket);

// Takes at most one message from /msg/protrx; false when that was the order to end.
[[nodiscard]] bool ptPktRxMsgQProcess();

}  // namespace gw::syslink
