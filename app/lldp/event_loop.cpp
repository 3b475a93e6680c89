#include "app/lldp/event_loop.h"

#include <net/if.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/lldp/local_values.h"
#include "app/lldp/receive.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"
#include "app/lldp/transmit.h"

namespace gw::lldp {
namespace {

constexpr char kServedInterface[] = "eth0";
constexpr uint32_t kLastInterfaceIndex = 253;
constexpr std::chrono::seconds kTick{1};

std::optional<lldp_port> start_port(const char* name, uint32_t index) {
    lldp_port port{.identity = {name, index}, .portEnabled = true};
    if (!socketInitializeLLDP(port)) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] Problem initializing socket for %s\n", name);
        return std::nullopt;
    }
    txInitializeLLDP(port);
    rxInitializeLLDP(port);
    port.portEnabled = false;  // until the first tick

    txChangeToState(port, TxState::TX_IDLE);
    if (g_ucLLDPEnable != 0) {
        mibConstrInfoLLDPDU(port);
        txFrame(port);
    }
    return port;
}

void publish(const EventLoop& loop) { publish_port(loop.lldp_ports.empty() ? nullptr : &loop.lldp_ports.front()); }

void receive_frame(lldp_port& port) {
    if (lldp_read(port) <= 0) {
        if (errno != EAGAIN && errno != ENETDOWN) {
            std::printf("Error: (%d) : %s (%s:%d)\n", errno, std::strerror(errno), "_lldpEvtThread", __LINE__);
        }
        return;
    }
    const Bytes frame = port.rx.frame.content();
    debug_lldp_printf(Trace::kInterface, "Got an LLDP frame %zu bytes long on %s!\n", frame.size(), port.name());
    debug_hex_dump(Trace::kInterface, frame);
    port.rx.rcvFrame = true;
    rxStatemachineRun(port);
}

void tick(lldp_port& port) {
    port.tick = true;
    txStatemachineRun(port);
    rxStatemachineRun(port);
    port.tick = false;
}

}  // namespace

EventLoop initializeLLDP() {
    EventLoop loop;
    for (uint32_t index = 1; index <= kLastInterfaceIndex; ++index) {
        char name[IF_NAMESIZE] = {};
        if (if_indextoname(index, name) == nullptr) continue;
        if (std::string_view{name} != kServedInterface) {
            debug_lldp_printf(Trace::kInterface, "Skipping interface %s (not %s)\n", name, kServedInterface);
        } else if (auto port = start_port(name, index)) {
            loop.lldp_ports.push_back(std::move(*port));
        }
    }
    if (loop.lldp_ports.empty()) debug_lldp_printf(Trace::kNormal, "No interface found to listen on\n");

    loop.next_tick = platform::monotonic() + kTick;
    publish(loop);
    return loop;
}

void run_pass(EventLoop& loop) {
    std::vector<pollfd> sockets;
    sockets.reserve(loop.lldp_ports.size());
    for (const lldp_port& port : loop.lldp_ports) sockets.push_back({port.socket.get(), POLLIN, 0});
    if (platform::poll(sockets, loop.next_tick - platform::monotonic()) < 0 && errno != EINTR) {
        debug_lldp_printf(Trace::kNormal, "[ERROR!!!!!!!!] %s\n", std::strerror(errno));
    }
    if (g_ucLLDPEnable == 0) return;

    for (size_t i = 0; i < sockets.size(); ++i) {
        if (sockets[i].revents != 0) receive_frame(loop.lldp_ports[i]);
    }
    if (platform::monotonic() < loop.next_tick) return;

    loop.next_tick += kTick;
    for (lldp_port& port : loop.lldp_ports) tick(port);
    publish(loop);
}

}  // namespace gw::lldp
