// The reports of /proc/driver/proxy_info. Each is made at once, under the packet lock, and kept until it is read.
#pragma once

#include <cstddef>
#include <span>

namespace gw::proxy {

void report_signalling(bool detail);
void report_media(bool detail);
void report_forwarding();

size_t take_report(std::span<char> out);
void discard_reports();

}  // namespace gw::proxy
