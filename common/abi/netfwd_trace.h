// /dev/netfwdc: the registers, stack and back-trace of one of the caller's threads, as text.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::abi {

inline constexpr unsigned IOCTL_PROC_TRACE = 17;

inline constexpr uint32_t kProcTraceMinimumText = 12288;
inline constexpr int kProcTraceNoTask = -210;
inline constexpr int kProcTraceTextTooSmall = -211;

struct ProcTraceHeader {
    int32_t pid = 0;
    uint32_t size = 0;  // in: the size of the text area; out: the length of the text, which is not terminated
};

template <size_t Size = kProcTraceMinimumText>
struct proc_trace_req {
    ProcTraceHeader header{0, Size};
    std::array<char, Size> text{};
};
static_assert(offsetof(proc_trace_req<>, text) == 8);

}  // namespace gw::abi
