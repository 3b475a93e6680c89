#pragma once

#include <array>
#include <cstdint>

namespace gw::isdnio {

// Holds Size - 1 entries. The spare one, next(), is where the producer builds what it will publish.
template <typename Entry, uint8_t Size>
class Ring {
public:
    [[nodiscard]] bool empty() const { return oldest_ == next_; }
    [[nodiscard]] bool full() const { return after(next_) == oldest_; }

    Entry& oldest() { return entries_[oldest_]; }
    Entry& next() { return entries_[next_]; }

    // A full ring publishes nothing: the new entry is the one that is lost.
    void publish() {
        if (!full()) next_ = after(next_);
    }
    void drop_oldest() { oldest_ = after(oldest_); }
    void clear() { oldest_ = next_ = 0; }

private:
    static uint8_t after(uint8_t index) { return index + 1 == Size ? 0 : index + 1; }

    std::array<Entry, Size> entries_;
    uint8_t oldest_;
    uint8_t next_;
};

}  // namespace gw::isdnio
