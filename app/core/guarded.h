#pragma once

#include <mutex>
#include <utility>

namespace gw::core {

// A value that threads share and that is too large for std::atomic. Its lock is a leaf: take no other under it.
template <typename Value>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(Value value) : value_(std::move(value)) {}

    [[nodiscard]] Value load() const {
        const std::lock_guard lock{mutex_};
        return value_;
    }
    void store(Value value) {
        const std::lock_guard lock{mutex_};
        value_ = std::move(value);
    }

    // Calls `change` with the value under the lock, and returns what it returns.
    template <typename Change>
    auto update(Change change) {
        const std::lock_guard lock{mutex_};
        return change(value_);
    }

private:
    mutable std::mutex mutex_;
    Value value_{};
};

}  // namespace gw::core
