#pragma once

#include <string>
#include <string_view>

namespace gw::lldp {

// The value of a web page's variable such as "LLDP_MED_VLAN"; "Unknown" for a name that is none. Any thread.
[[nodiscard]] std::string get_lldp_http_value(std::string_view name);

}  // namespace gw::lldp
