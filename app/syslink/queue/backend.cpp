#include "app/syslink/queue/backend.h"

#include <sys/msg.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace gw::syslink::mq {
namespace {

constexpr std::array<std::string_view, 6> kNames{"/msg/appmain", "/msg/appsub1", "/msg/appsub2",
                                                 "/msg/prottx",  "/msg/prottmr", "/msg/protrx"};
constexpr key_t kFirstKey = 100;
constexpr mode_t kOwnerOnly = 0600;

constexpr size_t kMaxMessage = 4056;
constexpr size_t kMaxCapacity = 1 << 20;
constexpr size_t kDefaultCapacity = 16384;

// The kernel hands out the lowest type first, so a message's type is this less its priority.
constexpr long kPriorities = 32;

struct Envelope {
    long type;
    std::array<uint8_t, kMaxMessage> data;
};

struct Queue {
    std::atomic<int> id{-1};
    std::mutex mutex;
};
std::array<Queue, kNames.size()> g_queues;

std::optional<size_t> get_msg_index(std::string_view name) {
    const auto* found = std::find(kNames.begin(), kNames.end(), name);
    if (found == kNames.end()) return std::nullopt;
    return found - kNames.begin();
}

std::mutex* get_mptr_of_mutex(int id) {
    for (Queue& queue : g_queues) {
        if (id >= 0 && queue.id == id) return &queue.mutex;
    }
    return nullptr;
}

size_t capacity(const Attributes& attributes) {
    const uint64_t bytes = uint64_t{attributes.max_messages} * attributes.message_size;
    return attributes.message_size <= kMaxMessage && bytes <= kMaxCapacity ? bytes : kDefaultCapacity;
}

template <typename Change>
int change_status(int queue, Change change) {
    msqid_ds status{};
    if (msgctl(queue, IPC_STAT, &status) != 0) return -1;
    change(status);
    return msgctl(queue, IPC_SET, &status);
}

void prepare(int queue, const Attributes& attributes) {
    change_status(queue, [](msqid_ds& status) { status.msg_perm.mode = kOwnerOnly; });

    // Refused above msgmnb without the privilege; the queue then works with the kernel's default.
    change_status(queue, [&](msqid_ds& status) { status.msg_qbytes = capacity(attributes); });

    Envelope stale;
    while (msgrcv(queue, &stale, 0, 0, IPC_NOWAIT | MSG_NOERROR) >= 0) {
    }
}

// Error0: the queue is gone. Error1: the call is wrong.
int complain(const char* operation, int queue) {
    std::printf("Error%d : %s(%d)\n", mq_getattr(queue) ? 1 : 0, operation, queue);
    errno = EINVAL;
    return -1;
}

}  // namespace

int mq_open(std::string_view name, const std::optional<Attributes>& attributes) {
    const auto index = get_msg_index(name);
    if (!index) {
        std::printf("Error1 : mq_open(invalid key or name)\n");
        return -1;
    }

    const int queue = msgget(kFirstKey + static_cast<key_t>(*index), IPC_CREAT | kOwnerOnly);
    if (queue < 0) {
        std::printf("Error2 : mq_open(%.*s)\n", static_cast<int>(name.size()), name.data());
        return -1;
    }
    if (attributes) prepare(queue, *attributes);
    g_queues[*index].id = queue;
    return queue;
}

int mq_send(int queue, Bytes data, unsigned priority) {
    std::mutex* mutex = get_mptr_of_mutex(queue);
    if (mutex == nullptr || priority >= kPriorities || data.empty() || data.size() > kMaxMessage) {
        return complain("mq_send", queue);
    }

    Envelope envelope;
    envelope.type = kPriorities - static_cast<long>(priority);
    copy_bytes(envelope.data, data);

    const std::lock_guard lock{*mutex};
    if (msgsnd(queue, &envelope, data.size(), IPC_NOWAIT) == 0) return 0;
    return errno == EAGAIN ? -1 : complain("mq_send", queue);
}

int mq_receive(int queue, MutableBytes buffer, unsigned* priority) {
    std::mutex* mutex = get_mptr_of_mutex(queue);
    if (mutex == nullptr || buffer.empty()) return complain("mq_receive", queue);

    Envelope envelope;
    const std::lock_guard lock{*mutex};
    const ssize_t length = msgrcv(queue, &envelope, kMaxMessage, -kPriorities, IPC_NOWAIT | MSG_NOERROR);
    if (length < 0) return errno == ENOMSG ? -1 : complain("mq_receive", queue);

    if (priority != nullptr) *priority = static_cast<unsigned>(kPriorities - envelope.type);
    return static_cast<int>(copy_bytes(buffer, Bytes{envelope.data}.first(length)));
}

std::optional<Status> mq_getattr(int queue) {
    msqid_ds status{};
    if (msgctl(queue, IPC_STAT, &status) != 0) return std::nullopt;
    const size_t limit = status.msg_qbytes;
    return Status{status.msg_qnum, limit - std::min<size_t>(limit, status.__msg_cbytes)};
}

int mq_setattr(int queue, const Attributes& attributes) {
    return change_status(queue, [&](msqid_ds& status) {
        if (const size_t bytes = attributes.max_messages * attributes.message_size) status.msg_qbytes = bytes;
    });
}

}  // namespace gw::syslink::mq
