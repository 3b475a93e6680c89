// /dev/netfwdc: the address-conflict watch, the traffic mirror and the LAN filter.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::abi {

inline constexpr unsigned IOCTL_SET_IPWATCH = 35;  // u32 mode
inline constexpr unsigned IOCTL_GET_IPWATCH = 36;  // ipwatch_detect
inline constexpr unsigned IOCTL_ADD_IPDUMP = 40;   // ipdump_req
inline constexpr unsigned IOCTL_DEL_IPDUMP = 41;   // ipdump_del_req
inline constexpr unsigned IOCTL_ADD_IPDUMP2 = 42;  // ipdump2_req
inline constexpr unsigned IOCTL_SET_IPBLOCK = 45;  // u32 order
inline constexpr unsigned IOCTL_ADD_IPBLOCK = 46;  // ipblock_rule_req
inline constexpr unsigned IOCTL_DEL_IPBLOCK = 47;  // ipblock_rule_req
inline constexpr unsigned IOCTL_GET_IPBLOCK = 48;  // ipblock_get_req

// ---- ipwatch

inline constexpr uint32_t kWatchOn = 0x01;
inline constexpr uint32_t kWatchArp = 0x02;

inline constexpr uint32_t kDetectedByArp = 2;

struct ipwatch_detect {
    uint32_t kind = 0;
    std::array<char, 16> device{};
    std::array<uint8_t, 16> reserved{};
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint32_t address = 0;
    uint8_t hardware_length = 0;
    std::array<uint8_t, 67> hardware{};
};
static_assert(sizeof(ipwatch_detect) == 116 && offsetof(ipwatch_detect, address) == 44);

// ---- ipdump

inline constexpr uint32_t kDumpReceived = 0x01;
inline constexpr uint32_t kDumpSent = 0x02;
inline constexpr uint32_t kDumpBySource = 0x04;
inline constexpr uint32_t kDumpByDestination = 0x08;
inline constexpr uint32_t kDumpBeforeCrypto = 0x10;
inline constexpr uint32_t kDumpAfterCrypto = 0x20;
inline constexpr uint32_t kDumpMacSend = 0x40;  // the copy keeps its destination address, and gets wrong checksums

struct DumpSelector {
    uint8_t protocol = 0;
    std::array<uint8_t, 3> padding{};
    uint32_t mode = 0;
    uint16_t first_port = 0;
    uint16_t first_padding = 0;
    uint16_t last_port = 0;
    uint16_t last_padding = 0;
    uint32_t address = 0;  // 0: any
};

struct ipdump_req {
    DumpSelector selector{};
    uint32_t remote_address = 0;
    std::array<uint8_t, 6> remote_hardware{};
    uint16_t padding = 0;
};

struct ipdump2_req {
    DumpSelector selector{};
    uint32_t remote_address = 0;
    uint16_t remote_port = 0;
    std::array<uint8_t, 6> remote_hardware{};
};

// Mode 0 names every rule of the protocol. The last port is ignored.
using ipdump_del_req = DumpSelector;
static_assert(sizeof(ipdump_req) == 32 && sizeof(ipdump2_req) == 32 && sizeof(ipdump_del_req) == 20);

// ---- ipblock

inline constexpr uint32_t kOrderAllowToDeny = 0x01;
inline constexpr uint8_t kDenyList = 0;
inline constexpr uint8_t kAllowList = 1;  // as does any other value
inline constexpr uint16_t kAllProtocols = 256;

struct BlockRange {
    uint16_t first_port = 0;
    uint16_t last_port = 0;
    uint32_t source_from = 0;
    uint32_t source_to = 0;
    uint32_t netmask = 0;

    bool operator==(const BlockRange&) const = default;
};

struct ipblock_rule_req {
    uint8_t list = kDenyList;
    uint8_t padding = 0;
    uint16_t protocol = 0;
    BlockRange range{};
};

struct ipblock_get_req {
    uint32_t order = 0;
    int32_t index = 0;  // negative: asks for the order
    ipblock_rule_req rule{};
    uint32_t hits = 0;
};
static_assert(sizeof(ipblock_rule_req) == 20 && sizeof(ipblock_get_req) == 32);

}  // namespace gw::abi
