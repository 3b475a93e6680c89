#include "app/core/message_queue.h"

#include <sys/msg.h>

#include <atomic>
#include <cerrno>

namespace gw::core {
namespace {

std::atomic<uint32_t> g_seedMsgId{1};
std::atomic<long> g_seedMsgType{1};

struct Message {
    long type;
    std::array<uint8_t, MessageQueue::kMaxMessage> text;
};

}  // namespace

key_t seed_genMsgKey() { return static_cast<key_t>(0x33550000 | (g_seedMsgId++ & 0xFFFF)); }

long seed_genMsgType() { return g_seedMsgType++; }

bool MessageQueue::open(key_t key, long type, size_t byte_limit) {
    // Keys are fixed, so a queue that is already there may be anyone's, with anything in it.
    if (const int old = ::msgget(key, 0); old >= 0) ::msgctl(old, IPC_RMID, nullptr);
    id_ = ::msgget(key, IPC_CREAT | IPC_EXCL | 0600);
    type_ = type;
    if (id_ < 0) return false;

    if (msqid_ds state{}; ::msgctl(id_, IPC_STAT, &state) == 0) {
        state.msg_qbytes = byte_limit;
        ::msgctl(id_, IPC_SET, &state);
    }
    return true;
}

void MessageQueue::remove() {
    if (is_open()) ::msgctl(id_, IPC_RMID, nullptr);
    id_ = -1;
}

bool MessageQueue::send(Bytes message, bool wait) const {
    if (message.size() > kMaxMessage) {
        errno = EMSGSIZE;
        return false;
    }
    Message record;
    record.type = type_;
    copy_bytes(record.text, message);
    while (::msgsnd(id_, &record, message.size(), wait ? 0 : IPC_NOWAIT) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

std::optional<size_t> MessageQueue::receive(MutableBytes buffer) const {
    Message record;
    const ssize_t length = ::msgrcv(id_, &record, kMaxMessage, type_, IPC_NOWAIT | MSG_NOERROR);
    if (length < 0) return std::nullopt;
    return copy_bytes(buffer, Bytes{record.text}.first(static_cast<size_t>(length)));
}

void MessageQueue::discard_all() const {
    while (receive({})) {
    }
}

size_t MessageQueue::room() const {
    msqid_ds state{};
    if (::msgctl(id_, IPC_STAT, &state) != 0 || state.__msg_cbytes > state.msg_qbytes) return 0;
    return state.msg_qbytes - state.__msg_cbytes;
}

}  // namespace gw::core
