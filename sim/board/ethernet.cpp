#include "sim/board/ethernet.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <functional>

#include "app/core/net/interface.h"
#include "platform/ethernet_driver.h"
#include "sim/board/power_up.h"
#include "sim/host/board_link.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "sim/kernel/network.h"

namespace gw::sim {
namespace {

constexpr char kEth1Mac[] = "02:00:00:00:01:05";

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
    start_model_thread("eth0 config", [changes] { receive_forever(changes, [](Bytes) { copy_eth0_settings(); }); });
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
    start_model_thread("eth0 wire", [wire] {
        receive_forever(wire, [](Bytes frame) { kernel::receive_frame(kernel::Interface::kEth0, frame); });
    });
    start_model_thread("eth0 stack", [stack] { receive_forever(stack, kernel::send_from_stack); });
}

}  // namespace gw::sim
