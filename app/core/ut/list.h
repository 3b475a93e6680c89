// A first-in first-out list with a lock of its own. A node is usually a pointer, plain or shared.
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <type_traits>

#include "app/core/ut/log.h"

namespace gw::core {

template <typename Node>
struct UT_List {
    mutable std::mutex mutex;
    std::deque<Node> nodes;
};

template <typename Node>
void UT_AddToTail(UT_List<Node>& list, std::type_identity_t<Node> node) {
    const std::lock_guard lock{list.mutex};
    list.nodes.push_back(std::move(node));
}

template <typename Node>
void UT_AddToFront(UT_List<Node>& list, std::type_identity_t<Node> node) {
    const std::lock_guard lock{list.mutex};
    list.nodes.push_front(std::move(node));
}

// A node that is not in the list changes nothing.
template <typename Node>
void UT_RemoveNode(UT_List<Node>& list, const std::type_identity_t<Node>& node) {
    const std::lock_guard lock{list.mutex};
    if (list.nodes.empty()) UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "Linked list is EMPTY");
    if (const auto found = std::find(list.nodes.begin(), list.nodes.end(), node); found != list.nodes.end()) {
        list.nodes.erase(found);
    }
}

// The oldest node, which stays in the list; a null one when the list is empty.
template <typename Node>
[[nodiscard]] Node UT_GetFrontNode(const UT_List<Node>& list) {
    const std::lock_guard lock{list.mutex};
    if (!list.nodes.empty()) return list.nodes.front();
    UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "Uninitialized link list");
    return Node{};
}

template <typename Node>
[[nodiscard]] bool UT_IsListEmpty(const UT_List<Node>& list) {
    const std::lock_guard lock{list.mutex};
    return list.nodes.empty();
}

template <typename Node>
void UT_DelLinkedList(UT_List<Node>& list) {
    const std::lock_guard lock{list.mutex};
    list.nodes.clear();
}

}  // namespace gw::core
