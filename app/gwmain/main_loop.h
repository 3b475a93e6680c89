#pragma once

namespace gw::gwmain {

// One pass of the main loop.
void ServiceMsgIsdm();

// A tick is 10 ms plus the pass.
[[noreturn]] void main_loop();

}  // namespace gw::gwmain
