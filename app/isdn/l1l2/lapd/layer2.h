// The layer-2 thread: LAPD (Q.921) on the D channel of every line.
#pragma once

namespace gw::isdn {

// A start, and then a pass every 10 ms. A pass serves, for each line, at most one item of each source.
[[noreturn]] void _lapd_2();
void start_layer2();
void layer2_pass();

}  // namespace gw::isdn
