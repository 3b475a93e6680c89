/*
 * Carries typed records to and from a line over a Unix SEQPACKET socket, one record to a packet:
 * an octet for the kind, then the data. Outgoing records pass through a queue with due times,
 * which send() tries at once and later flush() calls work off. A lost line shows in receive(),
 * which then closes the socket and drops what is queued.
 */
#include "sim/models/phone/line_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cerrno>
#include <string>

namespace gw::sim::phone {

bool LineSocket::connect(const std::filesystem::path& path) {
    // A state directory may lie deeper than a socket address can name.
    sockaddr_un address{};
    std::string name = path;
    // Declared out here because it must stay open until connect() has resolved a name that leads
    // through /proc/self/fd.
    platform::Descriptor directory;
    if (name.size() >= sizeof address.sun_path) {
        directory.reset(::open(path.parent_path().c_str(), O_PATH | O_CLOEXEC));
        name = "/proc/self/fd/" + std::to_string(directory.get()) + "/" + path.filename().string();
    }
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);

    platform::Descriptor socket{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    adopt(std::move(socket));
    return true;
}

void LineSocket::adopt(platform::Descriptor socket) {
    socket_ = std::make_shared<const platform::Descriptor>(std::move(socket));
}

void LineSocket::close() {
    // Acts on the connection itself, so a poll() on a shared copy of the descriptor wakes up too.
    if (socket_) ::shutdown(socket_->get(), SHUT_RDWR);
    socket_.reset();
    outbox_.clear();
}

void LineSocket::send(const LineRecord& record, clock::Duration delay) {
    if (!socket_) return;
    Octets octets(1 + record.data.size());
    ByteWriter{octets}.u8(raw(record.kind)).bytes(record.data);
    outbox_.push_back({clock::now() + delay, std::move(octets)});
    flush();
}

void LineSocket::flush() {
    // Only the front counts: a record with a shorter delay still waits behind an earlier one.
    while (!outbox_.empty() && outbox_.front().due <= clock::now()) {
        const Octets& octets = outbox_.front().octets;
        const ssize_t sent = ::send(socket_->get(), octets.data(), octets.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full socket leaves the record at the front for the next flush(); other errors drop it.
        if (sent < 0 && errno == EAGAIN) return;
        outbox_.pop_front();
    }
}

std::optional<LineRecord> LineSocket::receive() {
    if (!socket_) return std::nullopt;

    std::array<uint8_t, 8192> buffer;
    const ssize_t length = ::recv(socket_->get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (length > 0) {
        return LineRecord{static_cast<LineRecord::Kind>(buffer[0]), Octets(&buffer[1], buffer.data() + length)};
    }
    if (length == 0 || errno != EAGAIN) close();
    return std::nullopt;
}

}  // namespace gw::sim::phone
