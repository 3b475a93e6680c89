// Looking into the media relay, through its files in /proc/driver.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

void mnt_ProcRelayPorts(const ParArgs& args);
void mnt_ProcRelayCrypto(const ParArgs& args);
void mnt_ProcRelayStat(const ParArgs& args);
void mnt_ProcRelaySrtp(const ParArgs& args);

// Captures one packet and prints it.
void mnt_ProcRelayDump(const ParArgs& args);

}  // namespace gw::maint
