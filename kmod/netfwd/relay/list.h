// The module's one kind of list.
#pragma once

#include "kmod/kernel/scoped.h"

namespace gw::relay {

// Records from kernel::create(), linked through their member `next`. The list owns them, but has no destructor, so
// that it can be static: whoever owns the list calls clear().
template <typename Record>
class List {
public:
    class Iterator {
    public:
        explicit Iterator(Record* at) : at_(at) {}
        Record& operator*() const { return *at_; }
        void operator++() { at_ = at_->next; }
        bool operator==(const Iterator&) const = default;

    private:
        Record* at_;
    };

    [[nodiscard]] Iterator begin() const { return Iterator{first_}; }
    [[nodiscard]] Iterator end() const { return Iterator{nullptr}; }

    [[nodiscard]] bool empty() const { return first_ == nullptr; }
    [[nodiscard]] unsigned size() const { return size_; }

    // These four give null when there is no such record.
    [[nodiscard]] Record* front() const { return first_; }
    [[nodiscard]] Record* back() const { return last_; }
    [[nodiscard]] Record* at(unsigned index) const {
        return find([&index](const Record&) { return index-- == 0; });
    }
    template <typename Predicate>
    [[nodiscard]] Record* find(Predicate matches) const {
        Record* record = first_;
        while (record != nullptr && !matches(*record)) record = record->next;
        return record;
    }

    // The record must be in no list.
    void append(Record* record) {
        record->next = nullptr;
        (empty() ? first_ : last_->next) = record;
        last_ = record;
        ++size_;
    }
    void prepend(Record* record) {
        if (empty()) last_ = record;
        record->next = first_;
        first_ = record;
        ++size_;
    }

    // Hands the record back to the caller. False when it is not in this list.
    bool unlink(Record* record) {
        Record* previous = nullptr;
        for (Record* at = first_; at != nullptr; previous = at, at = at->next) {
            if (at != record) continue;
            unlink_after(previous, at);
            return true;
        }
        return false;
    }

    // Frees the record. False when it is null or not in this list.
    bool erase(Record* record) {
        if (!unlink(record)) return false;
        kernel::destroy(record);
        return true;
    }

    template <typename Predicate>
    void erase_if(Predicate matches) {
        Record* previous = nullptr;
        for (Record* at = first_; at != nullptr;) {
            Record* const following = at->next;
            if (matches(*at)) {
                unlink_after(previous, at);
                kernel::destroy(at);
            } else {
                previous = at;
            }
            at = following;
        }
    }

    void clear() {
        erase_if([](const Record&) { return true; });
    }

private:
    void unlink_after(Record* previous, Record* record) {
        (previous == nullptr ? first_ : previous->next) = record->next;
        if (last_ == record) last_ = previous;
        --size_;
    }

    Record* first_ = nullptr;
    Record* last_ = nullptr;
    unsigned size_ = 0;
};

}  // namespace gw::relay
