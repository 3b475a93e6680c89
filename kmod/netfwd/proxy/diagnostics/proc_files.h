// /proc/driver/proxy_info, which takes a keyword and then gives the report, and /proc/driver/proxy_trace.
#pragma once

namespace gw::proxy {

// Both sleep. A failure leaves neither file.
[[nodiscard]] bool proc_create_file();
void proc_remove_file();

}  // namespace gw::proxy
