// Finds the call that a received message belongs to, or the B channel for a new one.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

// Null when there is none; the message has then been answered or dropped. A SETUP for an idle B channel leaves its
// call reference in the block.
[[nodiscard]] Call* L3_TE_L2MsgPreprocessing(const Received& message);
[[nodiscard]] Call* L3_NT_L2MessagePreProcessing(const Received& message);

// Whether the message is a terminal's part in the broadcast SETUP of this B channel, for its process to handle.
[[nodiscard]] bool belongs_to_process(const Call& call, const Received& message);

}  // namespace gw::isdn::l3
