// The S/T lines as the board's chips see them. The far ends, the bus and the captures are the world's.
#pragma once

#include <functional>

#include "common/bytes.h"
#include "sim/host/board_link.h"

namespace gw::sim {

// Gets every record of every line, on one thread, and passes over the kinds that are not its own. At power-up and at
// each change a line reports its far ends with LineRecord::kPlugs.
using LineListener = std::function<void(unsigned line, LineRecord kind, Bytes data)>;

// Before start_line_ports().
void listen_to_lines(LineListener listener);
void start_line_ports();

// From any thread. Every far end gets the record; without one it vanishes.
void send_to_line(unsigned line, LineRecord kind, Bytes data);

}  // namespace gw::sim
