#include "app/isdn/l1l2/trace.h"

#include <cstdarg>
#include <cstdio>

#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/trace_switches.h"
#include "common/abi/transceiver.h"

namespace gw::isdn {
namespace {

// Q.921 table II.1, by error code.
constexpr std::array L2_MdlErrorString{
    "No Error",
    "Receipt of unsolicited response: A-Supervisory (F=1)",
    "Receipt of unsolicited response: B-DM (F=1)",
    "Receipt of unsolicited response: C-UA (F=1)",
    "Receipt of unsolicited response: D-UA (F=0)",
    "Receipt of unsolicited response: E-DM (F=0)",
    "Peer Initiated re-establ.: F-SABME",
    "Unsuccessful retransmission (N200 times): G-SABME",
    "Unsuccessful retransmission (N200 times): H-DISC",
    "Unsuccessful retransmission (N200 times): I-Status enquiry",
    "Other: J-N(R) error",
    "Other: K-Recoipt of FRMR response",
    "Other: L-Receipt of frame with undefined control field",
    "Other: M-Receipt of I field not permitted",
    "Other: N-Receipt of frame with wrong size",
    "Other: O-N201 error",
};

[[gnu::format(printf, 1, 0)]] void print(const char* format, va_list arguments) {
    std::array<char, 2 * abi::kMaxDFrame + 64> text;
    std::vsnprintf(text.data(), text.size(), format, arguments);
    core::mt_putstring(text.data());
}

}  // namespace

void L1_Printf(const char* format, ...) {
    if (!core::tr_l1_Flag) return;
    va_list arguments;
    va_start(arguments, format);
    print(format, arguments);
    va_end(arguments);
}

void L2_Printf(const char* format, ...) {
    if (!L2_EnterIfCanIUsePrint()) return;
    va_list arguments;
    va_start(arguments, format);
    print(format, arguments);
    va_end(arguments);
}

bool L2_EnterIfCanIUsePrint() { return core::tr_l2_Flag; }

void L2_PrintL2() { L2_Printf("L2:"); }

void L2_PrintfWithLine(uint8_t line, const char* text) { L2_Printf("chn=%d%s", line, text); }

std::string lower_case_hex(Bytes bytes) {
    std::string text;
    for (const uint8_t byte : bytes) text += core::format("%02x", byte);
    return text;
}

// Each in one piece, so that another thread's trace cannot land inside it.
void L2_TxDisplayFrame(uint8_t line, Bytes frame) {
    if (!L2_EnterIfCanIUsePrint()) return;
    L2_Printf("L2[%d]< [len = %zu]  %s\r\n", line, frame.size(), lower_case_hex(frame).c_str());
}

void L2_DisplayFrame(uint8_t line, Bytes frame) {
    if (!L2_EnterIfCanIUsePrint()) return;
    L2_Printf("L2[%d]> [len = %zu]  %s\r\n", line, frame.size(), lower_case_hex(frame).c_str());
}

void L2_PrintfLinestate(uint8_t line, uint8_t state, uint8_t event, uint8_t slot) {
    L2_Printf("chn=%d [%d,%d-%d]\r\n", line, state, event, slot);
}

void L2_PrintfL2_MdlErrorString(uint8_t line, uint8_t tei, uint8_t code) {
    if (code == 0 || code >= L2_MdlErrorString.size()) return;
    L2_Printf("chn=%d TEI:%d-%s]\r\n", line, tei, L2_MdlErrorString[code]);
}

}  // namespace gw::isdn
