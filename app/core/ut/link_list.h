// A list of values in ascending order of a u32 key. It has no lock: its user has.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <optional>

#include "app/core/ut/log.h"

namespace gw::core {

template <typename Value>
struct UT_LinkNode {
    uint32_t key;
    Value value;
};

template <typename Value>
using UT_LinkList = std::list<UT_LinkNode<Value>>;

template <typename Value>
void UT_add_node_beg(UT_LinkList<Value>& list, Value value, uint32_t key) {
    list.push_front({key, value});
}

template <typename Value>
void UT_add_node_end(UT_LinkList<Value>& list, Value value, uint32_t key) {
    list.push_back({key, value});
}

// A key equal to the head's goes before the head; any other goes behind its equals.
template <typename Value>
void UT_add_node_sorted_timer(UT_LinkList<Value>& list, Value value, uint32_t key) {
    if (list.empty() || list.front().key >= key) return UT_add_node_beg(list, value, key);
    if (list.back().key <= key) return UT_add_node_end(list, value, key);
    list.insert(std::find_if(list.begin(), list.end(), [key](const auto& node) { return node.key > key; }),
                {key, value});
}

// Removes the first node with the value; false when there is none.
template <typename Value>
bool UT_delete_node(UT_LinkList<Value>& list, Value value) {
    if (list.empty()) UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "UT_delete_node: Link LIST EMPTY!!!\n");
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& node) { return node.value == value; });
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

template <typename Value>
std::optional<Value> UT_delete_node_beg(UT_LinkList<Value>& list) {
    if (list.empty()) {
        UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "UT_delete_node_beg:Link LIST EMPTY!!!");
        return std::nullopt;
    }
    const Value value = list.front().value;
    list.pop_front();
    return value;
}

enum class KeyOrder : uint8_t { kBefore = 0, kEqual = 1, kNotBefore = 2, kNoEntry = 255 };

// A key just below the wrap of 2^32 comes before one just past it.
constexpr KeyOrder UT_modulo_compare(uint32_t a, uint32_t b) {
    constexpr uint32_t kNearWrap = 100;
    return a < b || (b < kNearWrap && a >= 0 - kNearWrap) ? KeyOrder::kBefore : KeyOrder::kNotBefore;
}

template <typename Value>
[[nodiscard]] KeyOrder UT_compare_first_entry(const UT_LinkList<Value>& list, uint32_t key) {
    if (list.empty()) return KeyOrder::kNoEntry;
    return list.front().key == key ? KeyOrder::kEqual : UT_modulo_compare(list.front().key, key);
}

template <typename Value>
void UT_display_lnl(const UT_LinkList<Value>& list) {
    for (const auto& node : list) std::printf("%u \n", node.key);
}

}  // namespace gw::core
