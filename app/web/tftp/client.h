// A TFTP client (RFC 1350) that reads one file in octet mode, a block at a call. It also speaks the KORB's variant, in
// which a CRC stands before each block's bytes. A transfer belongs to one thread.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "platform/descriptor.h"

namespace gw::web {

enum class TftpState : uint8_t { kOpened = 1, kRequested = 2, kReceiving = 3, kComplete = 4, kFailed = 5 };

// Numbers below these are the server's own.
inline constexpr uint8_t kTftpSendFailed = 101;
inline constexpr uint8_t kTftpTooManyRequests = 102;
inline constexpr uint8_t kTftpTimedOut = 103;

struct TftpTransfer {
    TftpState state = TftpState::kOpened;
    uint8_t error = 0;
    platform::Descriptor iSocket;
    std::vector<uint8_t> request;
    int requests_sent = 0;
    uint16_t expected_block = 1;
    sockaddr_in peer{};  // port 69 until the first block, then where that came from
};

// Sends the request. The server's address is in host order; the name has 1 to 63 characters.
[[nodiscard]] std::optional<TftpTransfer> TftpOpen(uint32_t server, std::string_view file_name);

// Waits about 30 s for the next block, acknowledges it and puts its bytes into the buffer, which must hold more than
// 1500 and fewer than 65535. Gives their count; 0 at the end of the file and after a failure.
[[nodiscard]] size_t TftpRead(TftpTransfer& transfer, MutableBytes buffer);
[[nodiscard]] size_t TftpReadWithCRC(TftpTransfer& transfer, MutableBytes buffer);

// Tells the KORB that the image was installed.
void TftpUpgradeOK(TftpTransfer& transfer);

void TftpAbort(TftpTransfer& transfer, uint16_t error_code);
void TftpClose(TftpTransfer& transfer);

[[nodiscard]] inline uint32_t TftpStatus(const TftpTransfer& transfer) {
    return raw(transfer.state) << 16 | transfer.error;
}

// CRC-32 with the polynomial 0x04C11DB7, high bit first, without reflection or inversion.
[[nodiscard]] uint32_t EccCrc32(uint32_t crc, Bytes data);

}  // namespace gw::web
