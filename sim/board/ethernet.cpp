#include "sim/board/ethernet.h"

#include <sys/socket.h>

#include <bit>
#include <functional>
#include <thread>

#include "app/core/text.h"
#include "platform/boot_environment.h"
#include "sim/host/board_link.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"

namespace gw::sim {
namespace {

// What the address client, which is not part of the firmware, gets for a board in DHCP mode.
constexpr platform::AddressSet kLease{ipv4(10, 10, 10, 200), ipv4(10, 10, 10, 1), ipv4(255, 255, 255, 0)};

constexpr char kEth1Mac[] = "02:00:00:00:01:05";

void configure_eth0() {
    const int environment = platform::open_boot_environment();
    platform::AddressSet set;
    MacAddress mac{};
    if (platform::get_address_set(environment, set) != 0 || platform::get_mac(environment, mac) != 0) {
        fail("the boot environment cannot be read");
    }
    if (set.address == 0) set = kLease;

    // Like a boot script, it goes on when the kernel refuses what someone has stored.
    std::ignore =
        run_shell(core::format("ip link set eth0 address %s; ip link set eth0 up; ip address add %s/%d brd + dev eth0; "
                               "ip route add default via %s",
                               core::mac_to_text(mac).c_str(), core::ipv4_inet_htoa(set.address).c_str(),
                               std::popcount(set.netmask), core::ipv4_inet_htoa(set.gateway).c_str()));
}

[[noreturn]] void receive_frames(int socket, const std::function<void(Bytes)>& take) {
    std::array<uint8_t, 2048> frame;
    for (;;) {
        const ssize_t length = recv(socket, frame.data(), frame.size(), 0);
        if (length > 0) take(Bytes{frame}.first(static_cast<size_t>(length)));
    }
}

auto sender(int socket) {
    return [socket](Bytes frame) { send(socket, frame.data(), frame.size(), MSG_DONTWAIT); };
}

}  // namespace

EthernetPorts create_interfaces() {
    // The other ends stay outside, where the firmware cannot see them. Those of the last boot may not be gone yet.
    const std::string suffix = "-" + std::to_string(getpid());
    const std::string outside = " netns " + network_path(kWireNamespaceFd);

    enter_network(new_network().get());
    must_run("ip link add eth0 type veth peer name eth0" + suffix + outside + " && ip link add eth1 address " +
             kEth1Mac + " up type veth peer name eth1" + suffix + outside);
    switch_offloads_off("eth0");

    EthernetPorts ports;
    in_network(kWireNamespaceFd, [&] {
        must_run("ip link set eth0" + suffix + " up && ip link set eth1" + suffix + " up");
        ports = {packet_socket(kWireInterface), packet_socket("eth0" + suffix)};
    });
    configure_eth0();
    return ports;
}

void start_ethernet(EthernetPorts ports) {
    const int wire = ports.wire.release();
    const int stack = ports.stack.release();
    std::thread{receive_frames, wire, sender(stack)}.detach();
    std::thread{receive_frames, stack, sender(wire)}.detach();
}

}  // namespace gw::sim
