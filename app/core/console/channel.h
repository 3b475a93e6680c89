// What print and input channels have in common.
#pragma once

#include <array>
#include <mutex>
#include <utility>

#include "app/core/console/channels.h"
#include "app/core/message_queue.h"

namespace gw::core {

struct Channel {
    static constexpr int kNoLine = -1;

    int line = kNoLine;
    int backup_line = kNoLine;
    ChannelFlags flags;
    bool holds_line = false;
    MessageQueue queue;

    [[nodiscard]] bool open(int to_line, size_t capacity, bool wait) {
        if (queue.is_open() || !queue.open(capacity)) return false;
        *this = {to_line, kNoLine, {true, true, wait}, false, queue};
        return true;
    }

    void close() {
        queue.remove();
        *this = {};
    }

    // Returns the old line.
    int move_to(int new_line) { return backup_line = std::exchange(line, new_line); }

    void change(ChannelFlags given, FlagChange how) {
        const auto apply = [how](bool flag, bool bit) { return how == FlagChange::kSet ? flag || bit : flag && bit; };
        flags = {apply(flags.deliver, given.deliver), apply(flags.accept, given.accept), apply(flags.wait, given.wait)};
    }
};

struct ChannelTable {
    // Guards every channel. It is never held while waiting for a queue or writing to a line.
    std::mutex mutex;
    std::array<Channel, kChannelCount> channels;

    // Null for a bad number.
    Channel* at(int number) { return number >= 0 && number < kChannelCount ? &channels[number] : nullptr; }

    // Null for a closed one too.
    Channel* open_at(int number) {
        Channel* channel = at(number);
        return channel != nullptr && channel->queue.is_open() ? channel : nullptr;
    }

    // Calls `action` with an open channel under the lock; gives `closed` for any other.
    template <typename Action>
    int with_open(int number, int closed, Action action) {
        const std::lock_guard lock{mutex};
        Channel* channel = open_at(number);
        return channel != nullptr ? action(*channel) : closed;
    }

    template <typename Action>
    void for_each_open(Action action) {
        const std::lock_guard lock{mutex};
        for (int number = 0; number < kChannelCount; ++number) {
            if (Channel* channel = open_at(number)) action(number, *channel);
        }
    }

    void close(int number) {
        const std::lock_guard lock{mutex};
        if (Channel* channel = open_at(number)) channel->close();
    }

    void change(int number, ChannelFlags flags, FlagChange how) {
        const std::lock_guard lock{mutex};
        if (Channel* channel = open_at(number)) channel->change(flags, how);
    }
};

}  // namespace gw::core
