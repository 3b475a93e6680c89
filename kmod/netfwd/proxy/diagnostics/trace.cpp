#include "kmod/netfwd/proxy/diagnostics/trace.h"

#include "kmod/netfwd/proxy/diagnostics/text_queue.h"

namespace gw::proxy {
namespace {

constinit uint32_t _trace_bit = 0;
constinit TextQueue _line_hd_trace;

}  // namespace

void set_trace_mask(uint32_t mask) { _trace_bit = mask; }

bool trc_log(uint32_t mask) { return (mask & _trace_bit) != 0; }

void trc_printf(TraceMask mask, const char* format, ...) {
    if (!trc_log(mask)) return;
    va_list arguments;
    va_start(arguments, format);
    _line_hd_trace.append(format, arguments);
    va_end(arguments);
}

void trace_session_id(uint32_t id) {
    if (trc_log(kTraceSessions | kTraceDetail | kTraceNoSessionIds)) return;
    trc_printf(kTraceMain, "   ->: session id=%u\n\r", id);
}

uint32_t trc_count() { return _line_hd_trace.in_use() ? 1 : 0; }

size_t take_trace(std::span<char> out) { return _line_hd_trace.take(out); }

void discard_trace() {
    _trace_bit = 0;
    _line_hd_trace.clear();
}

}  // namespace gw::proxy
