// The transmit side: turns what is queued on /msg/prottx into packets.
#pragma once

#include "common/bytes.h"

namespace gw::syslink {

// Opens the side's queue, and then starts its thread. The receive side must have opened the sockets.
[[nodiscard]] bool open_transmit_side();
[[nodiscard]] bool ptPktTxInitialize();
void ptPktTxTerminate();

enum class QueueStep : uint8_t { kIdle, kWorked, kTerminated };

// Takes at most one message from the queue.
[[nodiscard]] QueueStep ptPktTxMsgQProcess();

// False when the message maps to no packet, or the sender refuses it.
bool ptPktTxProcessRcvMsg(Bytes message);

}  // namespace gw::syslink
