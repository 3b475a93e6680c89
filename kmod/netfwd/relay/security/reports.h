// /proc/driver/relay_crypt and relay_srtp: the ESP associations and the SRTP contexts, with their counters.
//
// Writing "disp_key: on" to relay_srtp adds the lengths of the keys, until "disp_key: off". No key is ever shown.
#pragma once

namespace gw::relay {

[[nodiscard]] bool create_security_reports();
void remove_security_reports();

}  // namespace gw::relay
