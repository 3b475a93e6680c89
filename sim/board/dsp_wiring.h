#pragma once

namespace gw::sim {

// Connects the DSP's time slots to the lines' B channels and its Ethernet to eth0 and eth1, and adds the control "dsp"
// (docs/dsp-model.md). Before start_line_ports().
void wire_dsp();

}  // namespace gw::sim
