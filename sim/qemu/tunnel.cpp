/*
 * Cuts a byte stream into messages of one byte for the kind, four for the payload's length with
 * the highest first, and the payload. send() writes a message under a lock, so those of several
 * threads do not mix. receive() reads them in turn on its caller's thread, and returns when the
 * stream ends or fails.
 */
#include "sim/qemu/tunnel.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/core/files.h"

namespace gw::sim {
namespace {

// A control line of 300 bytes has the header 02 00 00 01 2C.
constexpr size_t kHeaderSize = 5;

// One read may give less than was asked for. An empty buffer succeeds without reading, as for
// kPowered.
bool read_exactly(int stream, MutableBytes buffer) {
    while (!buffer.empty()) {
        const ssize_t count = read(stream, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        buffer = buffer.subspan(static_cast<size_t>(count));
    }
    return true;
}

}  // namespace

void Tunnel::send(Kind kind, Bytes payload) {
    std::vector<uint8_t> message(kHeaderSize + payload.size());
    ByteWriter{message}.u8(raw(kind)).be32(static_cast<uint32_t>(payload.size())).bytes(payload);

    // When the other end has gone, this one is about to.
    const std::lock_guard lock{sending_};
    std::ignore = core::write_all(stream_, message);
}

void Tunnel::receive(const std::function<void(Kind kind, Bytes payload)>& take) const {
    std::array<uint8_t, kHeaderSize> header{};
    for (std::vector<uint8_t> payload; read_exactly(stream_, header);) {
        payload.resize(load_be32(&header[1]));
        if (!read_exactly(stream_, payload)) return;
        // The next message reuses the payload's memory, so a receiver must copy what it wants to
        // keep.
        take(static_cast<Kind>(header[0]), payload);
    }
}

}  // namespace gw::sim
