// The one interrupt that the transceivers share. Both calls sleep.
#pragma once

namespace gw::isdnio {

// Installs the handler, unless it is installed.
void interrupt_enable();
void interrupt_release();

}  // namespace gw::isdnio
