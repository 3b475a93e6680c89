// ping and arping, with the board's own ICMP and ARP. Ctrl-C stops both between two tries.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

void mnt_Ping(const ParArgs& args);
void mnt_Arping(const ParArgs& args);

}  // namespace gw::maint
