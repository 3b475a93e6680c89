// The commands for the board's addresses, ports and Ethernet.
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

void mnt_networkResource(const ParArgs& args);
void uart_NRDisplay();  // any thread
void uart_FactorySetting(const ParArgs& args);

void mnt_setTcpMaintPort(const ParArgs& args);
void mnt_setHttpMaintPort(const ParArgs& args);
void mnt_ClearWebPw(const ParArgs& args);

void mnt_ProcPhyReg(const ParArgs& args);
void show_ethernet_counters(const ParArgs& args);

}  // namespace gw::maint
