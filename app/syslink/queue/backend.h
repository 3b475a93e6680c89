// Message queues in the manner of POSIX, on the kernel's SysV queues. No call waits. Failures give -1; those that can
// only be a fault of the caller or of the system also print a line.
#pragma once

#include <optional>
#include <string_view>

#include "common/bytes.h"

namespace gw::syslink::mq {

struct Attributes {
    size_t max_messages = 0;
    size_t message_size = 0;
};

struct Status {
    size_t messages = 0;
    size_t room = 0;  // bytes
};

// The queue's identifier. With attributes this is a first open: it sets the capacity, shuts other users out and
// discards what an earlier process left.
[[nodiscard]] int mq_open(std::string_view name, const std::optional<Attributes>& attributes);

[[nodiscard]] int mq_send(int queue, Bytes data, unsigned priority);

// The oldest message of the highest priority, cut to the buffer.
[[nodiscard]] int mq_receive(int queue, MutableBytes buffer, unsigned* priority);

[[nodiscard]] std::optional<Status> mq_getattr(int queue);
[[nodiscard]] int mq_setattr(int queue, const Attributes& attributes);

}  // namespace gw::syslink::mq
