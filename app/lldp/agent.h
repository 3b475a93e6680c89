// The LLDP agent (IEEE 802.1AB, with the LLDP-MED TLVs of ANSI/TIA-1057): one thread that serves eth0.
//
// The main, web and console threads may call. A start blocks its caller for two seconds.
#pragma once

namespace gw::lldp {

// Ends the agent if it runs, loads the local values and both switches, and starts it anew. 0, or -1 without a thread.
int LLDPService();

// Stores and commits both switches and puts them in force; LLDP-MED is off while LLDP is. An agent that was off is
// started, and only then is the result true.
bool set_switches(bool lldp, bool med);

}  // namespace gw::lldp
