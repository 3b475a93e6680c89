/*
 * Joins the board's one socket to the far ends of all lines. On the board's socket a record starts
 * with its line's number, which is added on the way to the board and taken off on the way back, so
 * far ends never see it. Records to the board pass through one queue that keeps their order while
 * the socket is full. D frames are captured in both directions. What watch() waits for depends on
 * the queue and the plugged-in far ends, so it has to be called for every round.
 */
#include "sim/world/line_bus.h"

#include <sys/socket.h>

#include "sim/host/sockets.h"

namespace gw::sim {
namespace {

// Asks for 4 MiB. Linux lowers this to its own limit without an error, so nothing may rely on the
// full size.
void enlarge_send_buffer(int socket) {
    const int size = 4 << 20;
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

}  // namespace

LineBus::LineBus(const std::filesystem::path& state) {
    for (uint8_t number = 0; number < kLineCount; ++number) {
        const std::string name = "line" + std::to_string(number);
        // The index in lines_ is the line's number, by which take_from_board() finds it. The
        // vector does not grow after this loop, so the references to lines in watch()'s actions
        // stay valid.
        lines_.push_back({number, listen_at(state / name, SOCK_SEQPACKET),
                          Capture{state / (name + ".pcap"), Capture::LinkType::kLinuxLapd}});
    }
}

Descriptor LineBus::connect_board() {
    std::array<int, 2> ends{};
    check(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()), "socketpair");
    for (const int end : ends) enlarge_send_buffer(end);
    board_.reset(ends[0]);
    // Records for the previous board go with its socket. The new board's first records are the
    // plug counts, which wait in the socket until it has started.
    backlog_.clear();
    for (Line& line : lines_) {
        line.board_is_network = false;
        report_plugs(line);
    }
    return Descriptor{ends[1]};
}

void LineBus::watch(Poller& poller) {
    if (board_) poller.when_readable(board_.get(), [this] { take_from_board(); });
    // While the board is behind, far ends are neither read nor accepted, so the queue stops
    // growing and their own sockets fill up instead. The board is still read, or both sides could
    // wait for each other.
    if (board_ && !backlog_.empty()) return poller.when_writable(board_.get(), [this] { flush_to_board(); });

    for (Line& line : lines_) {
        poller.when_readable(line.listener.get(), [this, &line] { plug_in(line); });
        for (const Descriptor& far_end : line.far_ends) {
            poller.when_readable(far_end.get(), [this, &line, fd = far_end.get()] { take_from_far_end(line, fd); });
        }
    }
}

// The pseudo-header of LINKTYPE_LINUX_LAPD tells Wireshark who sent the frame, and which end is the network.
void LineBus::Line::capture_frame(Bytes frame, bool from_board) {
    constexpr uint16_t kIncoming = 0;
    constexpr uint16_t kOutgoing = 4;
    constexpr uint16_t kHardwareLapd = 8445;
    constexpr uint16_t kProtocolLapd = 0x0030;

    // The header has 2 + 2 + 2 + 8 + 2 = 16 bytes. Of the eight for the address one is in use, as
    // the length of 1 says, and it holds the network side.
    std::vector<uint8_t> record(16 + frame.size());
    ByteWriter out{record};
    out.be16(from_board ? kOutgoing : kIncoming).be16(kHardwareLapd).be16(1).u8(board_is_network ? 1 : 0).fill(7);
    out.be16(kProtocolLapd).bytes(frame);
    capture.add(record);
}

void LineBus::plug_in(Line& line) {
    Descriptor far_end{accept4(line.listener.get(), nullptr, nullptr, SOCK_CLOEXEC)};
    if (!far_end) return;
    enlarge_send_buffer(far_end.get());
    line.far_ends.push_back(std::move(far_end));
    report_plugs(line);
}

void LineBus::report_plugs(const Line& line) {
    send_to_board(line, std::array{raw(LineRecord::kPlugs), static_cast<uint8_t>(line.far_ends.size())});
}

void LineBus::take_from_far_end(Line& line, int far_end) {
    std::array<uint8_t, kMaxLineRecord> buffer;
    const ssize_t length = recv(far_end, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (length < 0 && errno == EAGAIN) return;
    // An empty record reads as 0 too, and so unplugs its sender. After this, record[0] exists.
    if (length <= 0) {
        line.far_ends.remove_if([far_end](const Descriptor& one) { return one.get() == far_end; });
        return report_plugs(line);
    }

    const Bytes record = Bytes{buffer}.first(static_cast<size_t>(length));
    if (record[0] == raw(LineRecord::kDFrame)) line.capture_frame(record.subspan(1), false);
    // kPlugs is the bus's own report, so a far end may send only the kinds below it.
    if (record[0] < raw(LineRecord::kPlugs)) send_to_board(line, record);
}

void LineBus::take_from_board() {
    // One byte more than a record, for the line's number.
    std::array<uint8_t, kMaxLineRecord + 1> buffer;
    for (;;) {
        const ssize_t length = recv(board_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (length < 0 && errno == EAGAIN) return;
        if (length <= 0) return board_.reset();

        ByteReader in{Bytes{buffer}.first(static_cast<size_t>(length))};
        Line& line = lines_.at(in.u8());
        // Taken before the kind is read, because the far ends need the kind as well.
        const Bytes record = in.rest();
        const auto kind = static_cast<LineRecord>(in.u8());
        // Meant for the bus alone: it sets the side shown in later captures and is not passed on.
        if (kind == LineRecord::kSide) {
            line.board_is_network = in.u8() != 0;
            continue;
        }
        if (kind == LineRecord::kDFrame) line.capture_frame(in.rest(), true);

        // A far end that does not read loses records, as on a wire.
        for (const Descriptor& far_end : line.far_ends) {
            send(far_end.get(), record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
}

// Even with room in the socket a record joins the end of the queue, so it cannot overtake older
// ones. Without a board it is lost.
void LineBus::send_to_board(const Line& line, Bytes record) {
    if (!board_) return;
    std::vector<uint8_t>& queued = backlog_.emplace_back(1 + record.size());
    ByteWriter{queued}.u8(line.number).bytes(record);
    flush_to_board();
}

void LineBus::flush_to_board() {
    for (; !backlog_.empty(); backlog_.pop_front()) {
        const std::vector<uint8_t>& record = backlog_.front();
        // Only a full socket keeps the record for later. After another error it is dropped, and
        // take_from_board() notices when the board has gone.
        if (send(board_.get(), record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EAGAIN)
            return;
    }
}

}  // namespace gw::sim
