// A picture of one of the caller's threads, as text: its registers, its stack and its chain of frames.
#pragma once

#include <span>

#include "kmod/kernel/task.h"

namespace gw::relay {

// The command, with the address of the caller's abi::proc_trace_req. Sleeps.
[[nodiscard]] int if_proc_trace(uintptr_t record);

// Gives the length of the text, which is cut to fit. Sleeps.
[[nodiscard]] size_t describe_task(const gwk_task_state& task, std::span<char> buffer);

}  // namespace gw::relay
