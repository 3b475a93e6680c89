// Frames, ticks and console words for one port, with the trace on. A step is a kind, a two-byte length and its data.
#include <cstdlib>

#include "app/core/config_store.h"
#include "app/core/text.h"
#include "app/lldp/command.h"
#include "app/lldp/msap_cache.h"
#include "app/lldp/neighbour_report.h"
#include "app/lldp/receive.h"
#include "app/lldp/switches.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

constexpr size_t kFrameRoom = 1496;

void receive(lldp_port& port, Bytes frame) {
    // No larger than the frame, so that a read past its end shows.
    if (!port.rx.frame.allocate(std::min(frame.size(), kFrameRoom))) std::abort();
    port.rx.frame.set_size(copy_bytes(port.rx.frame.room(), frame));
    port.rx.rcvFrame = true;
    rxStatemachineRun(port);
}

void tick(lldp_port& port) {
    port.tick = true;
    rxStatemachineRun(port);
    port.tick = false;
}

// With LLDP on, only "start" starts a thread.
void type(std::string_view text) {
    g_ucLLDPEnable = 1;
    if (text != "start") mnt_lldp_process(text);
}

}  // namespace
}  // namespace gw::lldp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    using namespace gw::lldp;
    [[maybe_unused]] static const bool started = (core::ConfigParamInit(), true);
    lldptrace = true;
    debug_set_flags(kTraceClasses);
    g_ucLLDPMEDEnable = 1;

    lldp_port port{.identity = {"eth0"}, .rx = {.state = RxState::RX_WAIT_FOR_FRAME}, .portEnabled = true};
    for (ByteReader in{{data, size}}; !in.empty();) {
        const uint8_t kind = in.u8() % 3;
        const size_t length = in.be16();
        const Bytes step = in.bytes(std::min(length, in.remaining()));
        if (kind == 0) receive(port, step);
        if (kind == 1) tick(port);
        if (kind == 2) type(core::as_text(step));
        if (port.msap_cache.size() > kMaxNeighbours) std::abort();
    }
    if (lldp_neighbor_information({&port, 1}).size() >= 2048) std::abort();
    return 0;
}
