// The two switches. Any thread may read them; set_switches() of agent.h changes them.
#pragma once

#include <atomic>
#include <cstdint>

namespace gw::lldp {

// Non-zero is on.
extern std::atomic<uint8_t> g_ucLLDPEnable;
extern std::atomic<uint8_t> g_ucLLDPMEDEnable;

// From the configuration. A key that is absent is stored with its default: LLDP on, LLDP-MED off.
void load_switches();

// Into the configuration only.
void store_switches(bool lldp, bool med);

void print_switches();

}  // namespace gw::lldp
