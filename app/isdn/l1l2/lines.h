// Which side of the interface the lines are, and the stack's line-LED bits. Any thread may call.
#pragma once

#include <atomic>
#include <cstdint>

namespace gw::isdn {

// Bit n set: line n is a T interface (user side, TE); clear: an S interface (network side, NT).
extern std::atomic<uint8_t> G_LineIntMode;

// The line's own bit of G_LineIntMode, so line 2 of a user-side board gives 4; 0 for an S interface or no such line.
[[nodiscard]] uint8_t COM_IS_T_Interface(unsigned line);

// Both take the configured side into use. The driver keeps the side that it was given at start.
void display_current_line_mode();
void display_changed_line_mode();

// A set bit is an LED that is off. The timer thread drives the real LEDs from the states of layers 1 and 3.
extern std::atomic<uint16_t> G_led_status;

void COM_TurnOnLineLED(uint8_t line, uint8_t bits);
void COM_TurnOffLineLED(uint8_t line, uint8_t bits);
void COM_TurnOffAllLED();

}  // namespace gw::isdn
