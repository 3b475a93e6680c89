// The user-space kernel's network as the machine around it sees it.
//
//     wire, DSP --receive_frame()--> [ARP and pre-routing hooks] --on_deliver()--> the board's IP stack
//     wire, DSP <--on_transmit()---- [post-routing hook] <----send_from_stack()--- the board's IP stack
//                       ^----------- what the module sends
//
// Frames are whole Ethernet frames without FCS. Any thread may call, and a frame is dealt with before the call
// returns. The DSP hands its media to eth0, as the wire does, and gets media from eth1.
#pragma once

#include <functional>
#include <optional>

#include "common/packet_headers.h"

namespace gw::sim::kernel {

enum class Interface { kEth0, kEth1, kLoopback };

struct InterfaceSettings {
    bool present = true;
    MacAddress mac{};
    uint32_t address = 0;  // these three in host order
    uint32_t netmask = 0;
    uint32_t gateway = 0;
    unsigned mtu = 1500;
    bool tagged = false;

    bool operator==(const InterfaceSettings&) const = default;
};

// At first all three interfaces are present, and eth0 has the addresses of a new board.
[[nodiscard]] InterfaceSettings interface_settings(Interface interface);
void configure_interface(Interface interface, const InterfaceSettings& settings);

// Runs on the thread that caused the frame, perhaps under the module's lock: it must not call into the kernel, nor
// wait for a thread that does. Frames are lost while none is set. Replacing one waits for its calls in progress.
using FrameSink = std::function<void(Bytes frame)>;

void on_transmit(Interface interface, FrameSink sink);
void on_deliver(FrameSink sink);

// eth0 takes frames for its own MAC, for a group, and for kRelayMac, which is where the DSP is told to send.
inline constexpr MacAddress kRelayMac{0, 0, 0, 0, 0, 1};

void receive_frame(Interface interface, Bytes frame);

// A frame that the board's IP stack sends by eth0.
void send_from_stack(Bytes frame);

}  // namespace gw::sim::kernel
