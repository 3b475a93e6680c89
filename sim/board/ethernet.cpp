#include "sim/board/ethernet.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <bit>
#include <functional>
#include <thread>

#include "app/core/net/interface.h"
#include "app/core/text.h"
#include "platform/boot_environment.h"
#include "platform/ethernet_driver.h"
#include "sim/host/board_link.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "sim/kernel/network.h"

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

// The user-space kernel routes by what the firmware has told the real one.
void copy_eth0_settings() {
    const auto info = core::ipconfig(core::Interface::kEth0);
    if (!info) return;
    uint32_t gateway = 0;
    std::ignore = platform::get_default_gateway(gateway);
    kernel::configure_interface(
        kernel::Interface::kEth0,
        {.mac = info->mac, .address = info->address, .netmask = info->netmask, .gateway = ntohl(gateway)});
}

void follow_eth0_settings() {
    const int changes = check(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE), "a netlink socket");
    const sockaddr_nl groups{.nl_family = AF_NETLINK,
                             .nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE};
    check(bind(changes, reinterpret_cast<const sockaddr*>(&groups), sizeof groups), "listening for address changes");
    copy_eth0_settings();
    std::thread{receive_frames, changes, [](Bytes) { copy_eth0_settings(); }}.detach();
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
    follow_eth0_settings();
    kernel::on_transmit(kernel::Interface::kEth0, sender(wire));
    kernel::on_deliver(sender(stack));
    std::thread{receive_frames, wire, [](Bytes frame) { kernel::receive_frame(kernel::Interface::kEth0, frame); }}
        .detach();
    std::thread{receive_frames, stack, kernel::send_from_stack}.detach();
}

}  // namespace gw::sim
