#pragma once

namespace gw::lldp {

// The handlers of the whole process: SIGTERM, SIGINT and SIGQUIT remove the local socket and end it with status 0,
// SIGSEGV ends it with status 255, and SIGHUP does nothing.
void install_signal_handlers();

}  // namespace gw::lldp
