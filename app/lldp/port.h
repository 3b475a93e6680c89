// A served interface: its raw socket, the variables of its two state machines and its neighbours. The names are those
// of IEEE 802.1AB-2005 section 10.5. Only the agent's thread touches a port.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/lldp/tlv.h"
#include "platform/descriptor.h"

namespace gw::lldp {

enum class AdminStatus : uint8_t { kDisabled = 0, kTxOnly = 1, kRxOnly = 2, kRxTx = 3 };

enum class TxState : uint8_t { TX_LLDP_INITIALIZE = 0, TX_IDLE, TX_SHUTDOWN_FRAME, TX_INFO_FRAME };

enum class RxState : uint8_t {
    LLDP_WAIT_PORT_OPERATIONAL = 4,
    DELETE_AGED_INFO,
    RX_LLDP_INITIALIZE,
    RX_WAIT_FOR_FRAME,
    RX_FRAME,
    DELETE_INFO,
    UPDATE_INFO,
};

struct PortIdentity {
    std::string if_name;
    uint32_t if_index = 0;
    MacAddress mac{};
    uint32_t address = 0;  // host order
};

// Room for one frame, and how much of it is in use.
class FrameBuffer {
public:
    [[nodiscard]] bool allocate(size_t capacity);

    [[nodiscard]] MutableBytes room() { return {bytes_.get(), capacity_}; }
    [[nodiscard]] Bytes content() const { return {bytes_.get(), size_}; }
    void set_size(size_t size) { size_ = std::min(size, capacity_); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

struct RxGroup {
    FrameBuffer frame;
    RxState state = RxState::LLDP_WAIT_PORT_OPERATIONAL;
    bool rcvFrame = false;
    bool rxInfoAge = false;
    bool somethingChangedRemote = false;
    bool tooManyNeighbors = false;
    uint16_t rxTTL = 0;

    uint64_t statsFramesDiscardedTotal = 0;
    uint64_t statsFramesInErrorsTotal = 0;
    uint64_t statsFramesInTotal = 0;
};

// Times are in ticks.
struct TxGroup {
    FrameBuffer frame;
    TxState state = TxState::TX_LLDP_INITIALIZE;
    bool somethingChangedLocal = false;
    uint16_t txTTL = 0;

    uint16_t reinitDelay = 0;
    uint16_t msgTxHold = 0;
    uint16_t msgTxInterval = 0;
    uint16_t txDelay = 0;

    uint16_t txTTR = 0;
    uint16_t txShutdownWhile = 0;
    uint16_t txDelayWhile = 0;

    uint64_t statsFramesOutTotal = 0;
};

struct Neighbour {
    std::vector<uint8_t> msap;  // the chassis ID and the port ID, each without its subtype
    TlvList tlvs;               // all of its last LLDPDU, valid or not
    uint16_t rxInfoTTL = 0;
};

struct lldp_port {
    PortIdentity identity;
    platform::Descriptor socket;
    uint32_t mtu = 0;
    RxGroup rx;
    TxGroup tx;
    bool portEnabled = false;
    AdminStatus adminStatus = AdminStatus::kRxTx;
    bool rxChanges = false;
    bool tick = false;                  // this run of the machines is a tick's, not a frame's
    std::vector<Neighbour> msap_cache;  // newest first

    [[nodiscard]] const char* name() const { return identity.if_name.c_str(); }
};

inline void decrement_timer(uint16_t& timer) {
    if (timer != 0) --timer;
}

// Opens the socket and makes the buffers of a port that has its name and index.
[[nodiscard]] bool socketInitializeLLDP(lldp_port& port);

// Reads the MAC and the address again.
void refreshInterfaceData(lldp_port& port);

// Into rx.frame, over any frame that waits there, and out of tx.frame. Both give the system call's result.
[[nodiscard]] ssize_t lldp_read(lldp_port& port);
[[nodiscard]] ssize_t lldp_write(lldp_port& port);

// Traces name, index, MTU and addresses of each.
void walk_port_list(std::span<const lldp_port> ports);

}  // namespace gw::lldp
