// The I frames that wait to be sent (Q.921 5.6.1), with a window of one frame.
//
// Whoever changes a link so that it may have a frame to send leaves a signal. The thread's pass takes the signals in
// turn, so the links of all lines share the transmitter's attention fairly. Layer-2 thread only.
#pragma once

#include "app/isdn/l1l2/lapd/data_link.h"

namespace gw::isdn {

void L2_InitIQUpSiqQueue();

[[nodiscard]] bool may_send_i_frame(const DataLink& link);

void queue_i_frame(DataLink& link, Bytes message);

// Leaves a signal unless the link's queue is empty.
void signal_queued_i_frames(DataLink& link);

// Takes one signal, and sends that link's first frame if it may.
void serve_i_frame_signal();

// Puts the frame that was sent last back at the front of the queue. False when there is none.
[[nodiscard]] bool L2_BackTrackAlongIQueue(DataLink& link);

}  // namespace gw::isdn
