// What stands behind the simulated CSME socket.
#pragma once

#include "sim/models/dsp/dsp.h"

namespace gw::sim {

// The board's DSP. Once the socket has been opened, a thread calls its pass() every 5 ms; a test that has stepped the
// clock may call it as well, so as not to wait for that thread.
dsp::Dsp& board_dsp();

// Makes it answer to "dsp ..." (sim/control/control.h). docs/dsp-model.md lists the words.
void add_dsp_control();

}  // namespace gw::sim
