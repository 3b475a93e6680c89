#include "app/isdn/l3/trace.h"

#include "app/core/console/print.h"
#include "app/core/trace_switches.h"
#include "app/isdn/l1l2/trace.h"

namespace gw::isdn::l3 {
namespace {

constexpr size_t kLongestPrintedCause = 30;

bool L3_EnterIfCanIUsePrint() { return core::tr_l3_Flag; }

}  // namespace

void L3_ConsoleOutInputMessage(uint8_t bch, Bytes message) {
    if (!L3_EnterIfCanIUsePrint()) return;
    core::mt_printf("L3> [id=%d ,len = %zu]  %s\r\n", bch, message.size(), lower_case_hex(message).c_str());
}

void L3_ConsoleOutOutputMessage(uint8_t bch, Bytes message) {
    if (!L3_EnterIfCanIUsePrint()) return;
    core::mt_printf("L3< [id=%d ,len = %zu]  %s\r\n", bch, message.size(), lower_case_hex(message).c_str());
}

void L3_ConsoleOutErrorMessage(const Received& message) {
    if (!L3_EnterIfCanIUsePrint()) return;
    const auto calls = calls_of_line(message.line);
    core::mt_printf("B1:CR-%02X,STATE-%d  B2:CR-%02X,STATE-%d %s\r\n", calls[0].call_reference,
                    raw(calls[0].state.load()), calls[1].call_reference, raw(calls[1].state.load()),
                    lower_case_hex(message.octets).c_str());
}

void L3_PrintMessageError(const Call& call, const char* name) {
    if (!L3_EnterIfCanIUsePrint()) return;
    core::mt_printf("L3 error message [id=%d , state=%d]  msg=%s", call.bch, raw(call.state.load()), name);
}

void trace_network_timeout(const Call& call, TimerId id, Run run) {
    if (!L3_EnterIfCanIUsePrint()) return;
    core::mt_printf(run == Run::kFirst ? "[%02d]NT-%s(1st) out\r\n" : "[%02d]NT-%s(2nd) out\r\n", call.bch,
                    TCONST_NAME[raw(id)]);
}

void PrtHexStr(Bytes bytes) { core::mt_putstring(lower_case_hex(bytes)); }

void L3_Printf(const char*, ...) {}

std::optional<Bytes> L3_MsgHasCauseMsg(const Message& message) {
    const auto contents = L3_FindInfoElement(message, InfoElement::kCause);
    if (!contents) return std::nullopt;
    // The length octet stands right before the contents, inside the same message.
    return Bytes{contents->data() - 1, contents->size() + 1};
}

void L3_SaveCause(const Message& message) {
    const auto cause = L3_MsgHasCauseMsg(message);
    if (!cause) return;
    if (cause->size() > kLongestPrintedCause + 1) {
        L3_Printf("[%02d]: Saving Cause Value, Overflowed predefined buffer\r\n", static_cast<int>(cause->size()));
        return;
    }
    L3_Printf("Cause:");
    PrtHexStr(*cause);
}

}  // namespace gw::isdn::l3
