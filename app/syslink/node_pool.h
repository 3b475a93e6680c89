#pragma once

#include <array>
#include <functional>
#include <new>

namespace gw::syslink {

// List nodes from a fixed stock, and from the heap when that is used up. A Node has a link `pstrNext`.
template <typename Node, size_t kStock>
class NodePool {
public:
    NodePool() {
        for (size_t i = kStock; i-- > 0;) give_back(&stock_[i]);
    }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // A copy of `value`; null when there is no memory.
    [[nodiscard]] Node* take(const Node& value) {
        if (free_ == nullptr) return new (std::nothrow) Node{value};
        Node* node = free_;
        free_ = node->pstrNext;
        *node = value;
        return node;
    }

    // Takes the node at `link` out of its list and frees it.
    void erase(Node*& link) {
        Node* node = link;
        link = node->pstrNext;
        give_back(node);
    }

private:
    void give_back(Node* node) {
        if (std::less{}(node, stock_.data()) || !std::less{}(node, stock_.data() + kStock)) {
            delete node;
            return;
        }
        node->pstrNext = free_;
        free_ = node;
    }

    std::array<Node, kStock> stock_{};
    Node* free_ = nullptr;
};

}  // namespace gw::syslink
