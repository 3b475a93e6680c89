// The Internet checksum (RFC 1071). Results are in host order, to be stored big-endian.
#pragma once

#include <bit>

#include "common/bytes.h"

namespace gw {

class InternetChecksum {
public:
    // Every piece but the last must have an even length.
    InternetChecksum& add(Bytes piece) {
        // The sum does not depend on byte order (RFC 1071 section 2), so it is kept in the machine's own.
        const uint8_t* at = piece.data();
        size_t left = piece.size();
        for (; left >= 16; at += 16, left -= 16) sum_ += word(at) + word(at + 4) + word(at + 8) + word(at + 12);
        for (; left >= 4; at += 4, left -= 4) sum_ += word(at);
        if (left >= 2) sum_ += load_le16(at);
        if (left % 2 != 0) sum_ += at[left - 1];
        return *this;
    }

    // The pseudo-header of UDP and TCP (RFC 768); addresses in host order.
    InternetChecksum& add_pseudo_header(uint32_t source, uint32_t destination, uint8_t protocol, uint16_t length) {
        sum_ += uint64_t{__builtin_bswap32(source)} + __builtin_bswap32(destination);
        sum_ += __builtin_bswap16(protocol) + __builtin_bswap16(length);
        return *this;
    }

    [[nodiscard]] uint16_t result() const {
        uint64_t sum = sum_;
        while (sum >> 16 != 0) sum = (sum & 0xFFFF) + (sum >> 16);
        return __builtin_bswap16(static_cast<uint16_t>(~sum));
    }

    // UDP sends a sum of 0 as all ones, because 0 means "no checksum".
    [[nodiscard]] uint16_t udp_result() const {
        const uint16_t sum = result();
        return sum == 0 ? 0xFFFF : sum;
    }

private:
    static_assert(std::endian::native == std::endian::little);

    static uint64_t word(const uint8_t* at) {
        uint32_t value = 0;
        __builtin_memcpy(&value, at, sizeof value);
        return value;
    }

    uint64_t sum_ = 0;
};

[[nodiscard]] inline uint16_t internet_checksum(Bytes bytes) { return InternetChecksum{}.add(bytes).result(); }

}  // namespace gw
