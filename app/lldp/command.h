#pragma once

#include <string_view>

namespace gw::lldp {

// The console's word "lldp". `text` is what follows it, without blanks: "set11" for "lldp set 1 1".
void mnt_lldp_process(std::string_view text);

}  // namespace gw::lldp
