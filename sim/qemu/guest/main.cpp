// gwmain-guest: the firmware on a real kernel, with netfwd.ko and isdnio.ko behind their real device nodes. The DSP
// model runs in this process, at the far ends of eth0 and eth1.
#include <fcntl.h>
#include <sys/socket.h>

#include <thread>

#include "app/core/net/interface.h"
#include "app/core/text.h"
#include "app/gwmain/start_up.h"
#include "sim/board/control_port.h"
#include "sim/board/dsp_wiring.h"
#include "sim/board/file_system.h"
#include "sim/board/line_ports.h"
#include "sim/board/power_up.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "sim/platform/hardware.h"
#include "sim/qemu/guest/guest.h"

namespace gw::sim {
namespace {

// Puts one end of a new link to the lines where the board expects it, and gives the other.
int make_line_link() {
    std::array<int, 2> ends{};
    check(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()), "socketpair");
    if (ends[1] != kLinesFd) fail("the guest's program has inherited descriptors");
    return ends[0];
}

struct FarEnds {
    int eth0 = -1;
    int eth1 = -1;
};

// The far ends are in a namespace of their own, out of the hooks' sight.
FarEnds create_interfaces() {
    const Descriptor outside = new_network();
    const std::string place = " netns " + network_path(outside.get());
    must_run("ip link add eth0 type veth peer name far0" + place + " && ip link add eth1 up type veth peer name far1" +
             place);
    switch_offloads_off("eth0");

    FarEnds ends;
    in_network(outside.get(), [&] {
        must_run("ip link set far0 up && ip link set far1 up");
        ends = {packet_socket("far0").release(), packet_socket("far1").release()};
    });
    configure_eth0();
    return ends;
}

void wire_ethernet(FarEnds far_ends, Tunnel& tunnel) {
    const auto to_lan = [&tunnel](Bytes frame) { tunnel.send(Tunnel::Kind::kFrame, frame); };

    // Linux drops a frame for another MAC before the hook sees it; the board's Ethernet driver does not.
    const auto to_eth0 = [far_ends, mac = core::ipconfig(core::Interface::kEth0).value().mac](Bytes frame) {
        std::vector<uint8_t> readdressed{frame.begin(), frame.end()};
        copy_bytes(readdressed, mac);
        send(far_ends.eth0, readdressed.data(), readdressed.size(), MSG_DONTWAIT);
    };
    wire_dsp(to_eth0);
    std::thread{receive_forever, far_ends.eth0, to_lan}.detach();
    std::thread{receive_forever, far_ends.eth1, give_to_dsp}.detach();
}

void serve_host(Tunnel& tunnel, int eth0, int lines) {
    tunnel.receive([&](Tunnel::Kind kind, Bytes data) {
        if (kind == Tunnel::Kind::kFrame) send(eth0, data.data(), data.size(), MSG_DONTWAIT);
        if (kind == Tunnel::Kind::kLineRecord) send(lines, data.data(), data.size(), 0);
        if (kind != Tunnel::Kind::kControl) return;
        const auto answer = control::run(core::as_text(data));
        tunnel.send(kind, text_bytes(answer ? '+' + *answer : "-"));
    });
}

}  // namespace
}  // namespace gw::sim

int main(int argc, char** argv) {
    using namespace gw::sim;
    const auto [options, console] = parse_power_up(argc, argv);
    const int lines = make_line_link();
    static Tunnel tunnel{check(open("/dev/vport0p1", O_RDWR | O_CLOEXEC), "the channel to the host")};

    set_hardware_directory(Descriptor{check(open(options.state.c_str(), O_PATH | O_CLOEXEC), "the state directory")});
    const FarEnds far_ends = create_interfaces();
    start_chips(options.lines);
    must_run("load-modules isdnio netfwd");

    start_file_mirror(options.state, tunnel);
    enter_root(options.state / "root", console,
               {"netfwdc", "devgpio", "devled", "isdnio1", "isdnio2", "isdnio3", "isdnio4"});
    store_keys(options);

    add_boot_environment_controls();
    add_board_controls();
    wire_ethernet(far_ends, tunnel);
    tell_models(options);
    start_line_ports();
    std::thread{receive_forever, lines, [](gw::Bytes record) { tunnel.send(Tunnel::Kind::kLineRecord, record); }}
        .detach();
    std::thread{serve_host, std::ref(tunnel), far_ends.eth0, lines}.detach();
    tunnel.send(Tunnel::Kind::kPowered);

    gw::gwmain::run();
}
