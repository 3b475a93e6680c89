#include "app/isdn/l1l2/mailbox.h"

#include <utility>

namespace gw::isdn {
namespace {

enum class End : uint8_t { kFront, kBack };

bool insert(COM_QUEUE& queue, End end, const ISDN_MAILBOX& mailbox, size_t length, size_t start) {
    if (start > length || length > mailbox.message.size()) return false;
    const Bytes payload = Bytes{mailbox.message}.subspan(start, length - start);
    COM_QUEUE::Node node{mailbox.id, mailbox.line, mailbox.sapi, mailbox.tei, {payload.begin(), payload.end()}};

    const std::lock_guard lock{queue.mutex};
    if (queue.nodes.size() >= kMaxQueuedMessages) return false;
    queue.nodes.insert(end == End::kFront ? queue.nodes.begin() : queue.nodes.end(), std::move(node));
    return true;
}

}  // namespace

std::array<COM_QUEUE, core::kMaxLines> L3TOL2Q;
COM_QUEUE L2TOL3Q;

void COM_InitQ(COM_QUEUE& queue) { COM_DiscardQ(queue); }

void COM_DiscardQ(COM_QUEUE& queue) {
    const std::lock_guard lock{queue.mutex};
    queue.nodes.clear();
}

bool COM_CheckQ(COM_QUEUE& queue) {
    const std::lock_guard lock{queue.mutex};
    return !queue.nodes.empty();
}

bool COM_AddQ(COM_QUEUE& queue, const ISDN_MAILBOX& mailbox, size_t length) {
    return insert(queue, End::kBack, mailbox, length, 0);
}

bool COM_AddQWithStartPos(COM_QUEUE& queue, const ISDN_MAILBOX& mailbox, size_t length, size_t start) {
    return insert(queue, End::kBack, mailbox, length, start);
}

bool COM_AddQToFront(COM_QUEUE& queue, const ISDN_MAILBOX& mailbox) {
    return insert(queue, End::kFront, mailbox, mailbox.length, 0);
}

bool COM_DeleteQ(COM_QUEUE& queue, ISDN_MAILBOX& mailbox) {
    const std::lock_guard lock{queue.mutex};
    if (queue.nodes.empty()) return false;
    const COM_QUEUE::Node node = std::move(queue.nodes.front());
    queue.nodes.pop_front();
    if (node.payload.size() > kMaxMessageLength) return false;

    mailbox.id = node.id;
    mailbox.line = node.line;
    mailbox.sapi = node.sapi;
    mailbox.tei = node.tei;
    mailbox.assign(node.payload);
    return true;
}

}  // namespace gw::isdn
