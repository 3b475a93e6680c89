#include "platform/csme.h"

#include <sys/socket.h>
#include <unistd.h>

namespace gw::platform {
namespace {

constexpr int SOL_CSME = 269;
constexpr int kAddTargetOption = 1;

using Vectors = std::array<iovec, kCsmeMaxRecords>;

msghdr describe(const SockaddrCsme& name, std::span<const CsmeCmdRecord> records, Vectors& vectors) {
    for (size_t i = 0; i < records.size(); ++i) {
        vectors[i] = {const_cast<uint8_t*>(records[i].data()), records[i].size()};
    }
    msghdr message{};
    message.msg_name = const_cast<SockaddrCsme*>(&name);
    message.msg_namelen = sizeof name;
    message.msg_iov = vectors.data();
    message.msg_iovlen = records.size();
    return message;
}

}  // namespace

int csme_open() { return ::socket(AF_CSME, SOCK_RAW | SOCK_CLOEXEC, ETH_P_CSME); }

bool csme_close(int socket) { return ::close(socket) == 0; }

bool csme_add_target(int socket, const CSME_ADD_TARGET& target) {
    return ::setsockopt(socket, SOL_CSME, kAddTargetOption, &target, sizeof target) == 0;
}

bool csme_send(int socket, const SockaddrCsme& to, std::span<const CsmeCmdRecord> records) {
    if (records.size() > kCsmeMaxRecords) return false;
    Vectors vectors{};
    const msghdr message = describe(to, records, vectors);
    return ::sendmsg(socket, &message, MSG_DONTWAIT) >= 0;
}

size_t csme_receive(int socket, SockaddrCsme& from, std::span<CsmeCmdRecord, kCsmeMaxRecords> records) {
    Vectors vectors{};
    msghdr message = describe(from, records, vectors);

    // The family stores the number of filled buffers through the control pointer, whose length stays 0.
    int32_t count = 0;
    message.msg_control = &count;
    if (::recvmsg(socket, &message, MSG_TRUNC) <= 0 || count < 1) return 0;
    return static_cast<size_t>(count);
}

}  // namespace gw::platform
