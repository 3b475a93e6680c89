// A SysV message queue that only this user can open, empty when it is opened.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace gw::core {

// The keys (0x33550001 upwards) and message types (1 upwards) of the console side's queues.
[[nodiscard]] key_t seed_genMsgKey();
[[nodiscard]] long seed_genMsgType();

class MessageQueue {
public:
    static constexpr size_t kMaxMessage = 2048;

    // With the next key and type. Both fail when the kernel refuses the queue; a refused byte limit leaves the
    // kernel's default.
    [[nodiscard]] bool open(size_t byte_limit) { return open(seed_genMsgKey(), seed_genMsgType(), byte_limit); }
    [[nodiscard]] bool open(key_t key, long type, size_t byte_limit);
    void remove();
    [[nodiscard]] bool is_open() const { return id_ >= 0; }

    // On failure errno tells why; EAGAIN is a full queue.
    [[nodiscard]] bool send(Bytes message, bool wait = false) const;

    // The length of the oldest message, cut to the buffer; none when the queue is empty. Never waits.
    [[nodiscard]] std::optional<size_t> receive(MutableBytes buffer) const;
    void discard_all() const;

    // Bytes that would still fit.
    [[nodiscard]] size_t room() const;

private:
    int id_ = -1;
    long type_ = 0;
};

}  // namespace gw::core
