#include "app/web/tftp/client.h"

#include <sys/socket.h>

#include <cerrno>

#include "app/core/console/print.h"
#include "app/core/net/interface.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

enum class Opcode : uint16_t { kReadRequest = 1, kData = 3, kAck = 4, kError = 5 };
enum class Variant : uint8_t { kPlain, kWithCrc };

constexpr uint16_t kServerPort = 69;
constexpr size_t kLongestName = 63;
constexpr size_t kBlockSize = 512;
constexpr uint16_t kErrorUndefined = 0;
constexpr uint16_t kErrorFileNotFound = 1;
constexpr int kMostRequests = 10;

constexpr auto kPollInterval = 10ms;
constexpr int kPollsPerBlock = 3000;
constexpr int kPollsPerRepeat = 750;

constexpr auto gadw_EccCrc32Table = [] {
    constexpr uint32_t kPolynomial = 0x04C11DB7;
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc >> 31 != 0 ? kPolynomial : 0);
        table[byte] = crc;
    }
    return table;
}();

struct Packet {
    sockaddr_in source;
    Opcode opcode;
    uint16_t number;  // of the block, or of the error
    bool crc_matches;
    Bytes payload;
};

bool is_running(const TftpTransfer& transfer) {
    return transfer.state == TftpState::kRequested || transfer.state == TftpState::kReceiving;
}

void fail(TftpTransfer& transfer, uint8_t error) {
    transfer.state = TftpState::kFailed;
    transfer.error = error;
}

bool send(TftpTransfer& transfer, const char* what, Bytes packet) {
    const ssize_t sent = ::sendto(transfer.iSocket.get(), packet.data(), packet.size(), 0,
                                  core::as_sockaddr(transfer.peer), sizeof transfer.peer);
    if (sent >= 0) return true;
    mt_printf("Tftp failed to send %s (ret=%zd,errno=%d)\r\n", what, sent, errno);
    fail(transfer, kTftpSendFailed);
    return false;
}

bool _TftpSendPkt(TftpTransfer& transfer, Opcode opcode, uint16_t value) {
    std::array<uint8_t, 6> buffer{};
    ByteWriter packet{buffer};
    packet.be16(raw(opcode)).be16(value);
    if (opcode == Opcode::kError) packet.fill(2);  // an empty message, and a byte that peers have always been sent
    return send(transfer, opcode == Opcode::kError ? "error" : "ack", packet.written());
}

void _TftpSendErr(TftpTransfer& transfer, uint16_t code) {
    mt_printf("Sending ERROR %d\r\n", code);
    _TftpSendPkt(transfer, Opcode::kError, code);
}

void _TftpSendAck(TftpTransfer& transfer, uint16_t block) {
    if (!_TftpSendPkt(transfer, Opcode::kAck, block)) _TftpSendErr(transfer, kErrorUndefined);
}

void _TftpSendReq(TftpTransfer& transfer) {
    mt_printf("Tftp sending REQ : %x\r\n", transfer.peer.sin_addr.s_addr);
    if (send(transfer, "request", transfer.request)) transfer.state = TftpState::kRequested;
    if (++transfer.requests_sent <= kMostRequests) return;

    fail(transfer, kTftpTooManyRequests);
    mt_printf("Tftp Failed after %d req attempts\r\n", kMostRequests);
    _TftpSendErr(transfer, kErrorUndefined);
}

// The server picks its port with the first block (RFC 1350 section 4).
bool is_server(const TftpTransfer& transfer, const sockaddr_in& source) {
    return source.sin_addr.s_addr == transfer.peer.sin_addr.s_addr &&
           (transfer.state == TftpState::kRequested || source.sin_port == transfer.peer.sin_port);
}

// One poll. Unless it brings a packet of the server's it lasts a whole interval, so that a stranger cannot hasten the
// time-out.
std::optional<Packet> poll_server(const TftpTransfer& transfer, Variant variant, MutableBytes buffer) {
    if (!platform::wait_readable(transfer.iSocket.get(), kPollInterval)) return std::nullopt;

    Packet packet{};
    socklen_t source_size = sizeof packet.source;
    const ssize_t size = ::recvfrom(transfer.iSocket.get(), buffer.data(), buffer.size(), 0,
                                    core::as_sockaddr(packet.source), &source_size);
    ByteReader in{buffer.first(size > 0 ? static_cast<size_t>(size) : 0)};
    packet.opcode = static_cast<Opcode>(in.be16());
    packet.number = in.be16();
    const uint32_t crc = variant == Variant::kWithCrc ? in.be32() : 0;
    packet.payload = in.rest();
    packet.crc_matches = variant == Variant::kPlain || crc == EccCrc32(0, packet.payload);

    const bool known = packet.opcode == Opcode::kData || packet.opcode == Opcode::kError;
    if (in.ok() && known && is_server(transfer, packet.source)) return packet;
    platform::sleep(kPollInterval);
    return std::nullopt;
}

// Notes a block that has been taken before in `duplicate`.
bool is_next_block(const TftpTransfer& transfer, const Packet& data, std::optional<uint16_t>& duplicate) {
    if (data.number < transfer.expected_block) {
        mt_printf("Tftp - duplicate block %d rcvd\r\n", data.number);
        duplicate = data.number;
    } else if (data.number != transfer.expected_block || data.payload.size() > kBlockSize) {
        mt_printf("Tftp - bad data received #%d expected %d\r\n", data.number, transfer.expected_block);
    } else if (!data.crc_matches) {
        mt_printf("Tftp - bad CRC data received #%d \r\n", data.number);
    } else {
        return true;
    }
    return false;
}

size_t accept_block(TftpTransfer& transfer, const Packet& data, MutableBytes buffer) {
    transfer.peer = data.source;
    if (data.payload.size() < kBlockSize) {
        mt_printf("Tftp - received last block\r\n");
        transfer.state = TftpState::kComplete;
    } else {
        mt_printf("Tftp - received block %d\r\n", data.number);
        transfer.state = TftpState::kReceiving;
    }
    _TftpSendAck(transfer, transfer.expected_block++);
    return copy_bytes(buffer, data.payload);
}

void repeat_last_packet(TftpTransfer& transfer) {
    if (transfer.state == TftpState::kRequested) return _TftpSendReq(transfer);
    _TftpSendAck(transfer, transfer.expected_block - 1);
}

void use_quiet_poll(TftpTransfer& transfer, int polls, std::optional<uint16_t> duplicate) {
    if (duplicate) {
        mt_printf("Tftp - re-acking block %d\r\n", *duplicate);
        _TftpSendAck(transfer, *duplicate);
    }
    if (polls == kPollsPerBlock) {
        fail(transfer, kTftpTimedOut);
        mt_printf("TftpRead failed\r\n");
        _TftpSendErr(transfer, kErrorUndefined);
    } else if (polls % kPollsPerRepeat == 0) {
        repeat_last_packet(transfer);
    }
}

size_t _TftpGetBlock(TftpTransfer& transfer, Variant variant, MutableBytes buffer) {
    if (buffer.size() <= 1500 || buffer.size() >= UINT16_MAX) return 0;

    std::optional<uint16_t> duplicate;
    for (int polls = 0; is_running(transfer);) {
        const auto packet = poll_server(transfer, variant, buffer);
        if (!packet) {
            use_quiet_poll(transfer, ++polls, std::exchange(duplicate, std::nullopt));
        } else if (packet->opcode == Opcode::kError) {
            if (packet->number == kErrorFileNotFound) mt_printf("Tftp - file not found\r\n");
            fail(transfer, static_cast<uint8_t>(packet->number));
        } else if (is_next_block(transfer, *packet, duplicate)) {
            return accept_block(transfer, *packet, buffer);
        } else {
            platform::sleep(kPollInterval);
        }
    }
    return 0;
}

}  // namespace

std::optional<TftpTransfer> TftpOpen(uint32_t server, std::string_view file_name) {
    constexpr std::string_view kMode = "octet";
    if (file_name.empty() || file_name.size() > kLongestName || server == INADDR_ANY || server == INADDR_BROADCAST) {
        return std::nullopt;
    }
    TftpTransfer transfer;
    transfer.iSocket.reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!transfer.iSocket) return std::nullopt;
    transfer.peer = core::set_sockaddr(server, kServerPort);

    transfer.request.resize(sizeof(Opcode) + file_name.size() + 1 + kMode.size() + 1);
    ByteWriter{transfer.request}
        .be16(raw(Opcode::kReadRequest))
        .bytes(text_bytes(file_name))
        .u8(0)
        .bytes(text_bytes(kMode));
    _TftpSendReq(transfer);
    return transfer;
}

size_t TftpRead(TftpTransfer& transfer, MutableBytes buffer) {
    return _TftpGetBlock(transfer, Variant::kPlain, buffer);
}

size_t TftpReadWithCRC(TftpTransfer& transfer, MutableBytes buffer) {
    return _TftpGetBlock(transfer, Variant::kWithCrc, buffer);
}

void TftpUpgradeOK(TftpTransfer& transfer) {
    constexpr std::array<uint8_t, 6> kNotice{0, 4, 0, 0, 0xFF, 0xFF};
    constexpr int kRepeats = 5;  // it is not acknowledged
    for (int sent = 0; sent < kRepeats; ++sent) {
        send(transfer, "ack", kNotice);
        platform::sleep(kPollInterval);
    }
}

void TftpAbort(TftpTransfer& transfer, uint16_t error_code) {
    transfer.state = TftpState::kFailed;
    _TftpSendErr(transfer, error_code);
}

void TftpClose(TftpTransfer& transfer) {
    if (is_running(transfer)) transfer.state = TftpState::kFailed;
    transfer.iSocket.reset();
}

uint32_t EccCrc32(uint32_t crc, Bytes data) {
    for (const uint8_t byte : data) crc = crc << 8 ^ gadw_EccCrc32Table[crc >> 24 ^ byte];
    return crc;
}

}  // namespace gw::web
