// Lines: the numbered byte streams behind the print and input channels. Line 0 is the serial console, line 1 a second
// serial line that this board lacks, and lines 2 to 6 are plugged in at run time, one for each TCP client.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace gw::core {

inline constexpr int kConsoleLine = 0;
inline constexpr int kFirstPlugInLine = 2;
inline constexpr int kLastPlugInLine = 6;

// The driver of a plug-in line. No operation may wait for long, and any may be null.
struct LineFunc {
    int (*receive_char)(uint8_t& byte, int data) = nullptr;  // 1 a byte, 0 none, negative on error
    int (*send_char)(uint8_t byte, int data) = nullptr;
    int (*receive_packet)(MutableBytes buffer, int data) = nullptr;
    int (*send_packet)(Bytes packet, int data) = nullptr;
    int (*check_rx_bytes)(int data) = nullptr;  // 1 readable, else 0
    void (*close)(int data) = nullptr;
    int data = -1;  // the driver's own: for a TCP line, the socket
};

// Opens /dev/ttyS0 (115200 8N1, RTS/CTS) and frees every plug-in line. 0, or the error number of the open: standard
// input then stands in.
int COMM_Initialize();

// While a serial line is off it reads nothing and drops what is written: the cabinet monitor has the UART, and uses
// the two calls after this.
void COMM_Uart_OnOff(int line, bool on);
[[nodiscard]] int COMM_Get_PsuChar(uint8_t& byte);  // 1, or -1 when there is none
void COMM_Put_PsuChar(uint8_t byte);

// 1 with a byte. Without one: -1 on a serial line, else what the driver says.
[[nodiscard]] int COMM_Get_Char(int line, uint8_t& byte);
[[nodiscard]] int COMM_Get_Char_Echo(int line, uint8_t& byte, bool line_feed_after_return);
[[nodiscard]] int COMM_Get_String(int line, MutableBytes buffer);

// 1 when a byte waits. Else 0 from a line that is off or from a driver, and -1 otherwise.
[[nodiscard]] int COMM_Recv_Bytes(int line);
void COMM_Reset_Receiver(int line);

// Serial: 0. Plug-in: the driver's result. No such line: -EL2HLT.
int COMM_Put_Char(int line, uint8_t byte);

// The count, or the driver's result; 0 when there is no such line.
int COMM_Put_String(int line, std::string_view text);

// The lowest free plug-in line, not reserved; -ESRCH when all are taken.
[[nodiscard]] int COMM_Get_Line_Free();
[[nodiscard]] bool COMM_Open_Line_IF(int line, const LineFunc& driver);

// Both free the line; only the first calls the driver's close.
void COMM_Close_Line_IF(int line);
void COMM_Reset_Line_IF(int line);

}  // namespace gw::core
