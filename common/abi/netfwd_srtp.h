// /dev/netfwdc: SRTP and SRTCP contexts.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::abi {

inline constexpr unsigned IOCTL_SRTP_VERSION = 200;  // u32
inline constexpr unsigned IOCTL_SET_SRTP = 201;      // srtp_sa_req
inline constexpr unsigned IOCTL_REKEY_SRTP = 202;    // the first kSrtpRekeySize bytes of srtp_sa_req
inline constexpr unsigned IOCTL_GET_SRTP = 203;      // srtp_state_req
inline constexpr unsigned IOCTL_SRTP_REPLAY = 204;   // u32
inline constexpr unsigned IOCTL_FIND_SRTP = 205;     // srtp_find_req
inline constexpr unsigned IOCTL_SET_SRTP2 = 206;     // srtp_sa2_req
inline constexpr unsigned IOCTL_FIND_SRTP2 = 207;    // srtp_find2_req
inline constexpr unsigned IOCTL_SRTP_NOP = 210;      // no record
inline constexpr unsigned IOCTL_DEL_SRTP = 211;      // srtp_del_req

// Flags of every record.
inline constexpr uint32_t kSrtpRtcp = 0x01;
inline constexpr uint32_t kSrtpSsrcGiven = 0x02;
inline constexpr uint32_t kSrtpTransmit = 0x04;
inline constexpr uint32_t kSrtpIndexGiven = 0x10;
inline constexpr uint32_t kSrtpRolloverRateGiven = 0x20;

// Values of the bit fields below.
inline constexpr unsigned kSrtpCipherNull = 0;
inline constexpr unsigned kSrtpCipherCounter = 1;
inline constexpr unsigned kSrtpCipherF8 = 2;
inline constexpr unsigned kSrtpAuthenticationNull = 0;
inline constexpr unsigned kSrtpAuthenticationHmacSha1 = 1;
inline constexpr unsigned kSrtpAuthenticationUniversal = 2;
inline constexpr unsigned kSrtpFamilyMarker = 110;  // without it the family is AES
inline constexpr unsigned kSrtpFamilyAes = 0;
inline constexpr unsigned kSrtpFamilyAria = 1;

// The 64-bit fields of these records lie on 4-byte boundaries. Bit fields fill a word from its lowest bit.
#pragma pack(push, 4)

struct SrtpContext {
    SocketAddress destination{};

    uint32_t add : 1 = 0;  // 0 deletes the context
    uint32_t cipher : 2 = 0;
    uint32_t authentication : 2 = 0;
    uint32_t mki_length : 4 = 0;
    uint32_t key_length : 9 = 0;
    uint32_t salt_length : 9 = 0;
    uint32_t tag_length : 5 = 0;

    uint32_t prefix_length : 5 = 0;
    uint32_t family_marker : 8 = 0;
    uint32_t family : 2 = 0;
    uint32_t unused : 17 = 0;

    uint64_t lifetime = 0;  // in packets; 0: unlimited
    std::array<uint8_t, 15> mki{};
    std::array<uint8_t, 32> key{};
    std::array<uint8_t, 32> salt{};
    uint8_t padding = 0;
    uint32_t ssrc = 0;
    uint32_t rollover_counter = 0;
    uint16_t sequence = 0;
    uint16_t rollover_rate = 0;
    uint16_t window = 0;  // 0 gives 64
    uint16_t window_padding = 0;
};

struct srtp_sa_req {
    uint32_t flags = 0;
    SrtpContext context{};
};

struct srtp_sa2_req {
    uint32_t flags = 0;
    SocketAddress source{};
    SrtpContext context{};
};

struct srtp_state_req {
    uint32_t flags = 0;
    SocketAddress destination{};
    uint32_t ssrc = 0;
    uint8_t valid = 0;  // bit 0: the current master key; bit 1: the next
    std::array<uint8_t, 3> padding{};
    uint64_t lifetime = 0;
    uint64_t packets = 0;
    uint64_t next_lifetime = 0;
    uint64_t next_packets = 0;
};

#pragma pack(pop)

inline constexpr size_t kSrtpRekeySize = 120;

static_assert(sizeof(srtp_sa_req) == 124 && sizeof(srtp_sa2_req) == 132 && sizeof(srtp_state_req) == 52);
static_assert(offsetof(srtp_sa_req, context.lifetime) == 20 && offsetof(srtp_sa_req, context.key) == 43 &&
              offsetof(srtp_sa_req, context.ssrc) == 108 && offsetof(srtp_sa_req, context.window) == kSrtpRekeySize);

struct srtp_find_req {
    uint32_t flags = 0;
    SocketAddress destination{};
};

struct srtp_find2_req {
    uint32_t flags = 0;
    SocketAddress source{};
    SocketAddress destination{};
};

struct srtp_del_req {
    uint32_t flags = 0;
    SocketAddress destination{};  // zeros, without kSrtpSsrcGiven: every context of the list
    uint32_t ssrc = 0;
};
static_assert(sizeof(srtp_find_req) == 12 && sizeof(srtp_find2_req) == 20 && sizeof(srtp_del_req) == 16);

}  // namespace gw::abi
