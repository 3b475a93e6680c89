// The named queues between the application and the stack's threads. Any thread may send; a queue has one receiver.
// Nothing here waits, whatever the mode. A refusal is -1, with errno EINVAL unless the kernel gave another.
#pragma once

#include "app/syslink/queue/message.h"

namespace gw::syslink {

enum PtMsgQMode : uint8_t { PT_MSGQ_MODE_RCV, PT_MSGQ_MODE_RCV_NB, PT_MSGQ_MODE_SND, PT_MSGQ_MODE_SND_NB };

// The object in the upper half and the mode in the lower.
using PtMsgQHandle = int32_t;
inline constexpr PtMsgQHandle kNoQueue = -1;

void ptMsgQInitialize();
void ptMsgQTerminate();

// A second open in a receive mode is refused; in a send mode it gives the same handle.
[[nodiscard]] PtMsgQHandle ptMsgQOpen(PtMsgQObject object, PtMsgQMode mode);

// Always -1, and the handle keeps working: handles are shared, and queues last as long as the system.
int ptMsgQClose(PtMsgQHandle handle);

[[nodiscard]] bool ptMsgQCheckRcvMsgQOpened(PtMsgQObject object);

// Bytes of messages that the queue would still take.
[[nodiscard]] size_t queue_room(PtMsgQHandle handle);

// 0 or -1. They fail while the queue has no receiver. A higher priority (up to 31) is received first.
[[nodiscard]] int ptMsgQSendPrio(PtMsgQHandle handle, Bytes message, unsigned priority);
[[nodiscard]] int ptMsgQSend(PtMsgQHandle handle, Bytes message);

// The length of the message, cut to the buffer; -1 when there is none.
[[nodiscard]] int ptMsgQReceivePrio(PtMsgQHandle handle, MutableBytes buffer, unsigned* priority);
[[nodiscard]] int ptMsgQReceive(PtMsgQHandle handle, MutableBytes buffer);

// Build and send; 0 or -1.
[[nodiscard]] int ptMsgQSendType0Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, Bytes data);
[[nodiscard]] int ptMsgQSendType1Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, Bytes data);
[[nodiscard]] int ptMsgQSendType2Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, uint32_t value1,
                                     uint32_t value2);
[[nodiscard]] int ptMsgQSendType3Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, Bytes part1,
                                     Bytes part2);
[[nodiscard]] int ptMsgQSendType4Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, uint32_t value,
                                     Bytes data);

// An event for the multicast group, which nobody acknowledges.
[[nodiscard]] int ptMsgQSendMPPPEvtMC(PtMsgQHandle handle, uint8_t sender, Bytes payload);

}  // namespace gw::syslink
