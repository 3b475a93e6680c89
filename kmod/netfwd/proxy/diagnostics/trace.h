// The proxy's trace, read from /proc/driver/proxy_trace. Lines are kept until then.
#pragma once

#include <span>

#include "kmod/kernel/kernel.h"

namespace gw::proxy {

enum TraceMask : uint32_t {
    kTraceMain = 0x01,
    kTraceSessions = 0x02,  // Call-IDs, the choice of sides, timers
    kTraceDetail = 0x04,    // tags, the choice of clients, timing
    kTraceNoSessionIds = 0x08,
    kTraceMediaCounts = 0x10,
    kTraceMedia = 0x20,  // every packet
};

void set_trace_mask(uint32_t mask);

// Whether any of these is on.
[[nodiscard]] bool trc_log(uint32_t mask);

void trc_printf(TraceMask mask, const char* format, ...) GWK_PRINTF(2, 3);

// Names a session in a trace that is too brief to show its Call-ID.
void trace_session_id(uint32_t id);

// 1 from the first line until a read has found the end; else 0.
[[nodiscard]] uint32_t trc_count();

size_t take_trace(std::span<char> out);

// Also switches it off.
void discard_trace();

}  // namespace gw::proxy
