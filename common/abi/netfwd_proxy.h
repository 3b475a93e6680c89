// /dev/netfwdc: the commands of the signalling and media proxies. They are for an outside controller; gwmain gives
// none.
//
// An operation word of 0 starts or adds, and any other stops or deletes. Where a command looks a server or a client up,
// an address or port of 0 stands for any; only a SIP client must be named exactly. MAC lengths above 6 count as 6.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::abi {

inline constexpr unsigned IOCTL_PRX_SIGNAL = 50;    // prx_signal_req
inline constexpr unsigned IOCTL_PRX_SIGSVR = 51;    // prx_sigsvr_req
inline constexpr unsigned IOCTL_PRX_SIPCLI = 52;    // prx_sipcli_req
inline constexpr unsigned IOCTL_PRX_MEDIA = 55;     // prx_media_req
inline constexpr unsigned IOCTL_PRX_MEDCLI = 56;    // prx_medcli_req
inline constexpr unsigned IOCTL_PRX_TRCCOUNT = 57;  // u32, out: 1 while trace text is waiting
inline constexpr unsigned IOCTL_PRX_HWADDR = 58;    // prx_medhw_req
inline constexpr unsigned IOCTL_PRX_TCPCLI = 59;    // prx_tcpcli_req
inline constexpr unsigned IOCTL_PRX_SIGFWD = 60;    // prx_sigfwd_req

enum ProxyError : int {
    kProxyUnknownCommand = -1,
    kSignalWrongState = -1000,
    kSignalNoMemory = -1001,
    kServerExists = -1002,
    kServerNotFound = -1003,
    kClientExists = -1004,
    kClientNotFound = -1005,
    kForwardBadProtocol = -1006,
    kForwardOverlaps = -1007,
    kForwardNotFound = -1008,
    kMediaWrongState = -1020,
    kMediaNoMemory = -1021,  // also for a port range that ends before it starts
    kMediaClientExists = -1022,
    kMediaClientNotFound = -1023,
    kHardwareBadOperation = -1040,
    kHardwareNotFound = -1041,
};

inline constexpr uint32_t kProxyStart = 0;
inline constexpr uint32_t kProxyStop = 1;
inline constexpr uint32_t kProxyAdd = 0;
inline constexpr uint32_t kProxyDelete = 1;

// A server's flags.
inline constexpr uint32_t kServerFirstFit = 0x1;  // else the client with the least load gets a new session
inline constexpr uint32_t kServerH323 = 0x2;      // else SIP

// Only a client that receives is chosen for the server's new sessions.
enum class ClientDirection : uint8_t { kRx = 0x01, kTx = 0x10, kTxRx = 0x11 };

inline constexpr int32_t kNoOrder = -1;

struct PortBounds {
    uint16_t first = 0;
    uint16_t last = 0;

    bool operator==(const PortBounds&) const = default;
    [[nodiscard]] constexpr bool holds(uint16_t port) const { return port >= first && port <= last; }
};

struct prx_signal_req {
    uint32_t operation = 0;
    RelayAddress own{};  // the port is not used
};
static_assert(sizeof(prx_signal_req) == 20);

struct prx_sigsvr_req {
    uint32_t operation = 0;
    uint32_t flags = 0;
    uint8_t type = 0;  // the IP protocol of the server's signalling
    std::array<uint8_t, 3> padding{};
    RelayAddress server{};
};
static_assert(sizeof(prx_sigsvr_req) == 28);

struct prx_sipcli_req {
    uint32_t operation = 0;
    uint32_t unused = 0;
    uint8_t server_type = 0;
    ClientDirection direction{};  // any other value counts as both ways
    uint16_t padding = 0;
    int32_t order = 0;
    uint16_t max_sessions = 0;  // of the client's address; the first client at an address sets it
    uint16_t more_padding = 0;
    RelayAddress server{};  // the MAC is not used
    RelayAddress client{};
};
static_assert(sizeof(prx_sipcli_req) == 52 && offsetof(prx_sipcli_req, server) == 20);

struct prx_tcpcli_req {
    prx_sipcli_req common{};  // the client's port is its main Q.931 port
    PortBounds q931{};
    PortBounds h245{};
    PortBounds ras{};
};
static_assert(sizeof(prx_tcpcli_req) == 64);

struct prx_media_req {
    uint32_t operation = 0;
    RelayAddress own{};
    RelayAddress second{};  // kept, and plays no part in forwarding
};
static_assert(sizeof(prx_media_req) == 36);

struct prx_medcli_req {
    uint32_t operation = 0;
    RelayAddress client{};
    PortBounds rtp{};
};
static_assert(sizeof(prx_medcli_req) == 24);

struct prx_medhw_req {
    uint32_t operation = 0;  // kProxyAdd, which also updates, or kProxyDelete
    RelayAddress host{};     // the port and the MAC's length are not used
    uint32_t lifetime = 0;   // in seconds; 0 for ever
};
static_assert(sizeof(prx_medhw_req) == 24);

struct prx_sigfwd_req {
    uint32_t operation = 0;
    uint8_t protocol = 0;
    std::array<uint8_t, 3> padding{};
    uint32_t address = 0;
    PortBounds ports{};
    std::array<uint8_t, 6> mac{};
    uint16_t more_padding = 0;
};
static_assert(sizeof(prx_sigfwd_req) == 24 && offsetof(prx_sigfwd_req, mac) == 16);

}  // namespace gw::abi
