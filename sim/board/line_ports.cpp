#include "sim/board/line_ports.h"

#include <sys/socket.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace gw::sim {
namespace {

std::vector<LineListener> listeners;

void receive_records() {
    std::array<uint8_t, kMaxLineRecord + 1> buffer;
    for (;;) {
        const ssize_t length = recv(kLinesFd, buffer.data(), buffer.size(), 0);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return;

        ByteReader record{Bytes{buffer}.first(static_cast<size_t>(length))};
        const unsigned line = record.u8();
        const auto kind = static_cast<LineRecord>(record.u8());
        for (const LineListener& listener : listeners) listener(line, kind, record.rest());
    }
}

}  // namespace

void listen_to_lines(LineListener listener) { listeners.push_back(std::move(listener)); }

void start_line_ports() { std::thread{receive_records}.detach(); }

void send_to_line(unsigned line, LineRecord kind, Bytes data) {
    std::array<uint8_t, kMaxLineRecord + 1> buffer;
    ByteWriter record{buffer};
    record.u8(static_cast<uint8_t>(line)).u8(raw(kind)).bytes(data);
    if (record.ok()) send(kLinesFd, buffer.data(), record.size(), MSG_NOSIGNAL);
}

}  // namespace gw::sim
