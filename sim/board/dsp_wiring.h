#pragma once

#include <functional>

#include "common/bytes.h"

namespace gw::sim {

using FrameTaker = std::function<void(Bytes frame)>;

// Connects the DSP's time slots to the lines' B channels and its Ethernet to eth0 and eth1, and adds the control "dsp"
// (docs/dsp-model.md). Its frames are addressed to a MAC that no interface has. Before start_line_ports().
void wire_dsp(FrameTaker eth0);

// A frame that has left by eth1.
void give_to_dsp(Bytes frame);

}  // namespace gw::sim
