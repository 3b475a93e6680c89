// The traces of layers 1 and 2. Each prints on the console, and only while its layer's switch is on.
#pragma once

#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace gw::isdn {

[[gnu::format(printf, 1, 2)]] void L1_Printf(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void L2_Printf(const char* format, ...);

[[nodiscard]] bool L2_EnterIfCanIUsePrint();
void L2_PrintL2();
void L2_PrintfWithLine(uint8_t line, const char* text);

// Two digits a byte, without separators, as the traces of layers 2 and 3 show messages.
[[nodiscard]] std::string lower_case_hex(Bytes bytes);

// A frame in hexadecimal: one about to be sent, and one received.
void L2_TxDisplayFrame(uint8_t line, Bytes frame);
void L2_DisplayFrame(uint8_t line, Bytes frame);

void L2_PrintfLinestate(uint8_t line, uint8_t state, uint8_t event, uint8_t slot);
void L2_PrintfL2_MdlErrorString(uint8_t line, uint8_t tei, uint8_t code);

}  // namespace gw::isdn
