// A height-balanced search tree from u32 keys to values, with a lock of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "app/core/ut/log.h"

namespace gw::core {

template <typename Value>
struct UT_AVLNode {
    using Link = std::unique_ptr<UT_AVLNode>;

    uint32_t key;
    Value value;
    Link left{};
    Link right{};
    int height = 1;
};

template <typename Value>
struct UT_AVLTree {
    mutable std::mutex mutex;
    typename UT_AVLNode<Value>::Link root;
};

namespace avl {

template <typename Link>
int height(const Link& node) {
    return node ? node->height : 0;
}

template <typename Link>
int balance(const Link& node) {
    return height(node->right) - height(node->left);
}

template <typename Link>
void measure(Link& node) {
    node->height = 1 + std::max(height(node->left), height(node->right));
}

template <typename Link>
void AVL_SwingLeft(Link& node) {
    Link rising = std::move(node->right);
    node->right = std::move(rising->left);
    measure(node);
    rising->left = std::move(node);
    node = std::move(rising);
    measure(node);
}

template <typename Link>
void AVL_SwingRight(Link& node) {
    Link rising = std::move(node->left);
    node->left = std::move(rising->right);
    measure(node);
    rising->right = std::move(node);
    node = std::move(rising);
    measure(node);
}

template <typename Link>
void AVL_Balance(Link& node) {
    measure(node);
    if (balance(node) > 1) {
        if (balance(node->right) < 0) AVL_SwingRight(node->right);
        AVL_SwingLeft(node);
    } else if (balance(node) < -1) {
        if (balance(node->left) > 0) AVL_SwingLeft(node->left);
        AVL_SwingRight(node);
    }
}

template <typename Node>
const Node* AVL_Search(const Node* node, uint32_t key) {
    while (node != nullptr && node->key != key) node = (key < node->key ? node->left : node->right).get();
    return node;
}

template <typename Link>
void AVL_Insert(Link& node, Link added) {
    if (!node) {
        node = std::move(added);
        return;
    }
    Link& side = added->key < node->key ? node->left : node->right;
    AVL_Insert(side, std::move(added));
    AVL_Balance(node);
}

template <typename Link>
Link take_smallest(Link& node) {
    if (node->left) {
        Link smallest = take_smallest(node->left);
        AVL_Balance(node);
        return smallest;
    }
    Link smallest = std::move(node);
    node = std::move(smallest->right);
    return smallest;
}

template <typename Link>
void AVL_RemoveRoot(Link& node) {
    const Link removed = std::move(node);
    if (!removed->right) {
        node = std::move(removed->left);
        return;
    }
    node = take_smallest(removed->right);
    node->left = std::move(removed->left);
    node->right = std::move(removed->right);
}

template <typename Link>
bool AVL_Remove(Link& node, uint32_t key) {
    if (!node) return false;
    if (key == node->key) {
        AVL_RemoveRoot(node);
    } else if (!AVL_Remove(key < node->key ? node->left : node->right, key)) {
        return false;
    }
    if (node) AVL_Balance(node);
    return true;
}

}  // namespace avl

// False, and nothing changes, when the key is there already.
template <typename Value>
[[nodiscard]] bool UT_AddToAVLTree(UT_AVLTree<Value>& tree, uint32_t key, std::type_identity_t<Value> value) {
    const std::lock_guard lock{tree.mutex};
    if (avl::AVL_Search(tree.root.get(), key) != nullptr) {
        UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "The key =% d is already present in the AVL Tree\n",
                 static_cast<int>(key));
        return false;
    }
    avl::AVL_Insert(tree.root, std::make_unique<UT_AVLNode<Value>>(UT_AVLNode<Value>{key, std::move(value)}));
    return true;
}

// False when the key is not there.
template <typename Value>
bool UT_RemFromAVLTree(UT_AVLTree<Value>& tree, uint32_t key) {
    const std::lock_guard lock{tree.mutex};
    if (avl::AVL_Remove(tree.root, key)) return true;
    UT_VxLog(LogModule::kUtility, LogLevel::kWarning, "The key =% d is not present in the AVL Tree.\n",
             static_cast<int>(key));
    return false;
}

// A copy of the value.
template <typename Value>
[[nodiscard]] std::optional<Value> UT_SearchInAVLTree(const UT_AVLTree<Value>& tree, uint32_t key) {
    const std::lock_guard lock{tree.mutex};
    const auto* node = avl::AVL_Search(tree.root.get(), key);
    if (node == nullptr) return std::nullopt;
    return node->value;
}

template <typename Value>
void UT_DeleteAVLTree(UT_AVLTree<Value>& tree) {
    const std::lock_guard lock{tree.mutex};
    tree.root.reset();
}

}  // namespace gw::core
