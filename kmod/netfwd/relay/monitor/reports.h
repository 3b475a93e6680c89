// /proc/driver/relay_stat and relay_ports. The maintenance console parses both, so their form is fixed.
#pragma once

namespace gw::relay {

[[nodiscard]] bool if_create_file();
void if_remove_file();

}  // namespace gw::relay
