// The CSME socket of the simulated board. A sent message goes straight into the DSP model; what the model says comes
// back through a socket pair, one datagram a message: the channel, then each record behind its size.
#include "platform/csme.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/descriptor.h"
#include "sim/host/process.h"
#include "sim/platform/csme.h"

namespace gw::sim {
namespace {

constexpr MacAddress kDspMac{0x00, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};
constexpr MacAddress kEveryDsp{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

using Datagram = std::array<uint8_t, 2 + platform::kCsmeMaxRecords*(2 + sizeof(platform::CsmeCmdRecord))>;

std::atomic<int> host_end{-1};
std::atomic<bool> dsp_is_target{false};

// As on the board, a message that finds the socket's buffer full is lost.
void send_to_host(int socket, const dsp::Message& message) {
    Datagram datagram;
    ByteWriter writer{datagram};
    writer.le16(message.channel);
    for (const dsp::Command& command : message.commands) {
        const dsp::Octets record = dsp::make_record(command);
        writer.le16(static_cast<uint16_t>(record.size())).bytes(record);
    }
    if (writer.ok()) ::send(socket, datagram.data(), writer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// On a fast clock the passes do not come more often than each real millisecond; each does more.
[[noreturn]] void run_dsp() {
    for (;;) {
        board_dsp().pass();
        clock::sleep(std::chrono::milliseconds{std::max(5U, clock::speed())});
    }
}

}  // namespace

dsp::Dsp& board_dsp() {
    static auto& dsp = *new dsp::Dsp;  // its thread outlives main
    return dsp;
}

}  // namespace gw::sim

namespace gw::platform {

int csme_open() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    sim::board_dsp().connect_host([dsp_end = std::make_shared<Descriptor>(ends[1])](const sim::dsp::Message& message) {
        sim::send_to_host(dsp_end->get(), message);
    });
    sim::dsp_is_target = false;
    sim::host_end = ends[0];

    static std::once_flag started;
    std::call_once(started, [] { sim::start_model_thread("dsp", sim::run_dsp); });
    return ends[0];
}

bool csme_close(int socket) {
    if (int expected = socket; !sim::host_end.compare_exchange_strong(expected, -1)) return false;
    sim::board_dsp().connect_host(nullptr);
    return ::close(socket) == 0;
}

bool csme_add_target(int socket, const CSME_ADD_TARGET& target) {
    if (socket != sim::host_end) return false;
    if (target.mac == sim::kDspMac) sim::dsp_is_target = true;
    return true;
}

bool csme_send(int socket, const SockaddrCsme& to, std::span<const CsmeCmdRecord> records) {
    if (socket != sim::host_end || records.empty() || records.size() > kCsmeMaxRecords) return false;
    if (to.destination != sim::kDspMac && to.destination != sim::kEveryDsp) return true;  // nobody is there
    if (to.destination == sim::kDspMac && !sim::dsp_is_target) return false;

    sim::dsp::Message message{to.channel, {}};
    for (const CsmeCmdRecord& record : records) {
        auto command = sim::dsp::parse_record(record);
        if (!command) return false;
        message.commands.push_back(std::move(*command));
    }
    sim::board_dsp().receive_message(message);
    return true;
}

size_t csme_receive(int socket, SockaddrCsme& from, std::span<CsmeCmdRecord, kCsmeMaxRecords> records) {
    sim::Datagram datagram;
    const ssize_t size = ::recv(socket, datagram.data(), datagram.size(), MSG_DONTWAIT);
    if (size <= 0) return 0;

    ByteReader reader{Bytes{datagram}.first(static_cast<size_t>(size))};
    from = {.source = sim::kDspMac, .type = CsmeMessageType::kCommand, .channel = reader.le16()};
    size_t count = 0;
    for (; !reader.empty(); ++count) {
        const Bytes record = reader.bytes(reader.le16());
        if (count < records.size()) copy_bytes(records[count], record);
    }
    return count;
}

}  // namespace gw::platform
