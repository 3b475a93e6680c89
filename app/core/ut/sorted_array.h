// A bounded table sorted by u32 key, with a lock of its own. Equal keys stay in the order in which they were added.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/core/ut/log.h"

namespace gw::core {

template <typename Value>
struct UT_SortedArray {
    struct Element {
        uint32_t key;
        Value value;
    };

    explicit UT_SortedArray(size_t most) : capacity(most) {}

    // The first element with the key, or the end. Under the lock.
    [[nodiscard]] auto find(uint32_t key) const {
        const auto found = std::partition_point(elements.begin(), elements.end(),
                                                [key](const Element& element) { return element.key < key; });
        return found != elements.end() && found->key == key ? found : elements.end();
    }

    mutable std::mutex mutex;
    size_t capacity;
    std::vector<Element> elements;
};

// False when the array is full.
template <typename Value>
[[nodiscard]] bool UT_AddElement(UT_SortedArray<Value>& array, uint32_t key, std::type_identity_t<Value> value) {
    const std::lock_guard lock{array.mutex};
    if (array.elements.size() >= array.capacity) {
        UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "Array passed is already full");
        return false;
    }
    const auto place = std::partition_point(array.elements.begin(), array.elements.end(),
                                            [key](const auto& element) { return element.key <= key; });
    array.elements.insert(place, {key, std::move(value)});
    return true;
}

template <typename Value>
bool UT_RemElement(UT_SortedArray<Value>& array, uint32_t key) {
    const std::lock_guard lock{array.mutex};
    const auto found = array.find(key);
    if (found == array.elements.end()) {
        UT_ErrorLog(LogModule::kUtility, "UT_RemElement: Element not found\n");
        return false;
    }
    array.elements.erase(found);
    return true;
}

// A copy of the value.
template <typename Value>
[[nodiscard]] std::optional<Value> UT_SearchElement(uint32_t key, const UT_SortedArray<Value>& array) {
    const auto trace = [](const char* text) { UT_VxLog(LogModule::kUtility, LogLevel::kTrace, "%s", text); };
    const std::lock_guard lock{array.mutex};
    trace("UT_SearchElement Entry\n");
    if (const auto found = array.find(key); found != array.elements.end()) {
        trace("UT_SearchElement Exit - SUCCESS\n");
        return found->value;
    }
    trace(array.elements.empty() ? "UT_SearchElement Exit - No Element in the List\n"
                                 : "UT_SearchElement Exit - Failure\n");
    return std::nullopt;
}

template <typename Value>
void UT_DeleteSortedArray(UT_SortedArray<Value>& array) {
    const std::lock_guard lock{array.mutex};
    array.elements.clear();
}

}  // namespace gw::core
