/*
 * Carries line records over kLinesFd: one byte for the line, one for the kind, then the data. One
 * thread passes each incoming record to the listeners in the order they were added. The list has
 * no lock, so it must be complete before that thread starts.
 */
#include "sim/board/line_ports.h"

#include <sys/socket.h>

#include <vector>

#include "sim/host/process.h"
#include "sim/host/sockets.h"

namespace gw::sim {
namespace {

std::vector<LineListener> listeners;

void take_record(Bytes bytes) {
    ByteReader record{bytes};
    const unsigned line = record.u8();
    const auto kind = static_cast<LineRecord>(record.u8());
    for (const LineListener& listener : listeners) listener(line, kind, record.rest());
}

}  // namespace

void listen_to_lines(LineListener listener) { listeners.push_back(std::move(listener)); }

void start_line_ports() {
    start_model_thread("lines", [] { receive_forever(kLinesFd, take_record); });
}

void send_to_line(unsigned line, LineRecord kind, Bytes data) {
    std::array<uint8_t, kMaxLineRecord + 1> buffer;
    ByteWriter record{buffer};
    record.u8(static_cast<uint8_t>(line)).u8(raw(kind)).bytes(data);
    // With MSG_NOSIGNAL a closed far end makes send() fail instead of raising SIGPIPE.
    if (record.ok()) send(kLinesFd, buffer.data(), record.size(), MSG_NOSIGNAL);
}

}  // namespace gw::sim
