// The board's PCM clock follows an activated user-side line, and runs free when there is none.
//
// Every call needs the interrupt lock.
#pragma once

#include <cstdint>

namespace gw::isdnio {

void reset_clock_source();

// Tells whether a user-side line's newest indication is an activation.
void note_line_activation(uint8_t line, bool active);

// Drops a source that is no longer active, and takes the highest active line when there is no source.
void DEV_L1_ClkSrcProc();

}  // namespace gw::isdnio
