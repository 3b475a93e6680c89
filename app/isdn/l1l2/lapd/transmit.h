// Builds LAPD frames and hands them to the driver. While layer 1 is down a frame asks for its activation and is saved;
// only the last one saved is sent afterwards. Layer-2 thread only, unless noted.
#pragma once

#include "app/isdn/l1l2/lapd/data_link.h"

namespace gw::isdn {

// Layer 1 as layer 2 knows it. Any thread may ask.
[[nodiscard]] bool L2_IsL1Activated(uint8_t line);
void L2_SetL1Activated(uint8_t line);
void L2_ClearL1Activated(uint8_t line);

void L2_TxICommand(const DataLink& link, bool poll, Bytes message);
void L2_TxSupervisoryFrame(const DataLink& link, FrameType type, Role role, bool poll_final);
void L2_TxUnnumberedFrame(const DataLink& link, FrameType type, Role role, bool poll_final);

// A UI command to every terminal. The second sends layer 3's, and drops it while layer 1 is down.
void send_broadcast(uint8_t line, uint8_t sapi, Bytes information);
void L2_BroadcastInformationTransfer(uint8_t line, Bytes message);

void L2_TxSavedMessageToL1(uint8_t line);

// Both forget the saved frame; the second is for the other threads.
void L2_InitPEBTxBuffer(uint8_t line);
void discard_saved_frame(uint8_t line);

}  // namespace gw::isdn
