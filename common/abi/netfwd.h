// /dev/netfwdc: the device, and the commands that set up the media relay. The other families of commands are in the
// netfwd_*.h beside this file.
//
// A command's number is the ioctl request itself. Addresses and ports are in host order. The module takes an
// unreadable record as all zeros and skips an unwritable one, and reports neither.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gw::abi {

inline constexpr unsigned kNetfwdMajor = 238;

inline constexpr unsigned IOCTL_SET_PORTMAP = 0;       // relay_portmap_req
inline constexpr unsigned IOCTL_ADD_RELAY = 1;         // relay_add_req
inline constexpr unsigned IOCTL_DEL_RELAY = 2;         // i32 descriptor
inline constexpr unsigned IOCTL_ADD_RELAY_MC = 3;      // relay_mc_add_req
inline constexpr unsigned IOCTL_DEL_RELAY_MC = 4;      // relay_mc_del_req
inline constexpr unsigned IOCTL_ADD_NODE = 5;          // relay_node_req
inline constexpr unsigned IOCTL_DEL_NODE = 6;          // relay_node_del_req
inline constexpr unsigned IOCTL_GET_RELAY = 7;         // relay_get_req
inline constexpr unsigned IOCTL_SET_RELAY = 8;         // relay_set_req
inline constexpr unsigned IOCTL_GET_NAT_COUNT = 9;     // u32
inline constexpr unsigned IOCTL_GET_NAT_INFO = 10;     // relay_nat_info_req
inline constexpr unsigned IOCTL_FIND_RELAY = 11;       // relay_target_req
inline constexpr unsigned IOCTL_FREE_RELAY = 12;       // relay_target_req; zeros name every head
inline constexpr unsigned IOCTL_PROF_ON = 13;          // no record
inline constexpr unsigned IOCTL_PROF_OFF = 14;         // no record
inline constexpr unsigned IOCTL_GET_VERSION_LEN = 15;  // u32
inline constexpr unsigned IOCTL_GET_VERSION = 16;      // text
inline constexpr unsigned IOCTL_SET_SSRC = 21;         // relay_ssrc_req
inline constexpr unsigned IOCTL_GET_REMOTE = 22;       // relay_nat_info
inline constexpr unsigned IOCTL_GET_STAT_PORT = 23;    // relay_stat_port_req
inline constexpr unsigned IOCTL_GET_STAT = 24;         // relay_stat_req
inline constexpr unsigned IOCTL_GET_FEATURE = 25;      // two u32
inline constexpr unsigned IOCTL_SET_DSSRC = 26;        // relay_dssrc_req
inline constexpr unsigned IOCTL_GET_RTPTRACE = 33;     // relay_trace_req, then its entries
inline constexpr unsigned IOCTL_SET_SRCLOCK = 34;      // relay_lock_req

inline constexpr unsigned kFirstProxyCommand = 50;
inline constexpr unsigned kFirstCryptoCommand = 100;
inline constexpr unsigned kFirstSrtpCommand = 200;

// A head's type word.
inline constexpr uint32_t RELAY_TYPE_LEARN = 0x01;
inline constexpr uint32_t RELAY_TYPE_SSRC_FILTER = 0x02;
inline constexpr uint32_t RELAY_TYPE_MC_GEN = 0x04;  // no property of the head: the record carries a generator
inline constexpr uint32_t RELAY_TYPE_MC_LOOP = 0x08;
inline constexpr uint32_t RELAY_TYPE_RTCP = 0x10;
inline constexpr uint32_t RELAY_TYPE_SRTP = 0x20;
inline constexpr uint32_t RELAY_TYPE_SSRC_LOCK = 0x40;
inline constexpr uint32_t RELAY_TYPE_TRACE = 0x80;

// A node's mode word and out device.
inline constexpr uint32_t NODE_MODE_RTCP = 0x01;
inline constexpr uint32_t NODE_MODE_SSRC_CNV = 0x02;
inline constexpr uint32_t NODE_MODE_TS_CNV = 0x08;
inline constexpr uint32_t NODE_MODE_UC_LOOP = 0x40;
inline constexpr uint32_t NODE_DEV_NET = 1;
inline constexpr uint32_t NODE_DEV_DSP = 2;

// The port range that starts here is the DSP's side of the relay.
inline constexpr uint16_t kDspSideFirstPort = 50000;

struct SocketAddress {
    uint32_t address = 0;
    uint16_t port = 0;
    uint16_t padding = 0;
};

struct HardwareAddress {
    uint8_t length = 0;  // 6, or 0 when it is not known
    std::array<uint8_t, 6> bytes{};
    uint8_t padding = 0;
};

struct RelayAddress {
    uint32_t address = 0;
    uint16_t port = 0;
    uint16_t padding = 0;
    HardwareAddress hardware{};
};
static_assert(sizeof(SocketAddress) == 8 && sizeof(RelayAddress) == 16 && offsetof(RelayAddress, hardware) == 8);

struct relay_portmap_entry {
    uint32_t unused = 0;
    uint32_t address = 0;
    uint16_t first_port = 0;
    uint16_t last_port = 0;
};

template <size_t Count>
struct relay_portmap_req {
    uint32_t count = Count;
    std::array<relay_portmap_entry, Count> entries{};
};
static_assert(sizeof(relay_portmap_req<2>) == 28);

struct relay_add_req {
    int32_t descriptor = 0;
    uint32_t type = 0;
    RelayAddress local{};
    uint32_t ssrc = 0;  // the SSRC filter's, or else the number of packets that make the SSRC lock hold
};
static_assert(sizeof(relay_add_req) == 28);

struct relay_mc_add_req {
    int32_t descriptor = 0;
    uint32_t type = 0;
    RelayAddress group{};
    RelayAddress generator{};
};
static_assert(sizeof(relay_mc_add_req) == 40);

struct relay_mc_del_req {
    int32_t descriptor = 0;
    uint32_t type = 0;
    RelayAddress generator{};
};
static_assert(sizeof(relay_mc_del_req) == 24);

struct relay_node_req {
    int32_t descriptor = 0;
    uint32_t mode = 0;
    RelayAddress source{};
    RelayAddress destination{};
    uint8_t tos = 0;  // 0 keeps the packet's
    uint8_t ttl = 0;  // likewise
    uint16_t padding = 0;
    uint32_t device = 0;
    uint32_t ssrc = 0;
};
static_assert(sizeof(relay_node_req) == 52 && offsetof(relay_node_req, device) == 44);

struct relay_node_del_req {
    int32_t descriptor = 0;
    RelayAddress destination{};
};
static_assert(sizeof(relay_node_del_req) == 20);

struct relay_get_req {
    int32_t descriptor = 0;  // negative or unknown: the head is found by `local`
    RelayAddress local{};
    uint32_t type = 0;
};
static_assert(sizeof(relay_get_req) == 24);

struct relay_set_req {
    int32_t descriptor = 0;
    uint32_t type = 0;
};

struct relay_nat_info {
    int32_t descriptor = 0;
    RelayAddress local{};
    RelayAddress remote{};
};
static_assert(sizeof(relay_nat_info) == 36);

template <size_t Count>
struct relay_nat_info_req {
    uint32_t count = Count;  // out: the entries filled
    std::array<relay_nat_info, Count> entries{};
};

struct relay_target_req {
    RelayAddress local{};
};

struct relay_ssrc_req {
    int32_t descriptor = 0;
    uint32_t ssrc = 0;
};

struct RelayCounters {
    uint32_t rx = 0;
    uint32_t tx = 0;
    uint32_t drop = 0;
    uint32_t drop_ssrc = 0;
    uint32_t mc_gen = 0;
};

struct relay_stat_port_req {
    uint16_t port = 0;
    uint16_t padding = 0;
    RelayCounters counters{};
};

struct relay_stat_req {
    SocketAddress local{};
    RelayCounters counters{};
};
static_assert(sizeof(relay_stat_port_req) == 24 && sizeof(relay_stat_req) == 28);

enum class DiscardOperation : uint32_t { kAdd, kDelete, kClear };

struct relay_dssrc_req {
    int32_t descriptor = 0;
    DiscardOperation operation = DiscardOperation::kAdd;
    uint32_t ssrc = 0;
};

struct relay_trace_req {
    SocketAddress local{};
    uint32_t count = 0;  // in: the entries wanted; out: how many of them are valid
    uint32_t ring_size = 0;
    uint32_t jiffies = 0;
};

struct relay_trace_entry {
    uint32_t jiffies = 0;
    uint32_t ssrc = 0;
    RelayAddress source{};
};
static_assert(sizeof(relay_trace_req) == 20 && sizeof(relay_trace_entry) == 24);

struct relay_lock_req {
    int32_t descriptor = 0;
    RelayAddress source{};  // address 0 removes the lock; port 0 admits any
};
static_assert(sizeof(relay_lock_req) == 20);

}  // namespace gw::abi
