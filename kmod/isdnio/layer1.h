// The kernel half of layer 1 (I.430 6.2): it follows the transceivers' indications and keeps the lines' states.
//
// gwmain has the other half: it makes the requests and runs the timers, two of them at this half's asking.
// Every call needs the interrupt lock.
#pragma once

#include <cstdint>
#include <optional>

#include "common/abi/transceiver.h"

namespace gw::isdnio {

void reset_layer1();

// Bit n set: line n is a T interface, the user side. Every line starts anew, in F2 or G1.
void set_line_mode(uint8_t t_interfaces);

[[nodiscard]] abi::LineState line_state(uint8_t line);
void set_line_state(uint8_t line, abi::LineState state);

// The primitives that wait for layer 2.
[[nodiscard]] std::optional<abi::L1Primitive> take_primitive(uint8_t line);
void discard_primitives(uint8_t line);

// The values of PEB_RD_T_DR_START and PEB_RD_T1_START.
[[nodiscard]] uint8_t take_t_dr_request(uint8_t line);
[[nodiscard]] uint8_t take_t1_request(uint8_t line);

void DEV_T_DR_TimeOut(uint8_t line);

// Serves all that one transceiver reports, its HDLC controllers included.
void DEV_L1_ProcessInterrupt(uint8_t line);

}  // namespace gw::isdnio
