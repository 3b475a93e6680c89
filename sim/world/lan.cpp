#include "sim/world/lan.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "sim/host/board_link.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"

namespace gw::sim {

Lan::Lan(const std::filesystem::path& state)
    : wire_(new_network()), capture_(state / "lan.pcap", Capture::LinkType::kEthernet) {
    in_network(wire_.get(), [this] {
        // The switch passes every frame as it is, LLDP's too (bit 14 of the mask).
        write_setting("/proc/sys/net/bridge/bridge-nf-call-iptables", "0");
        must_run(std::string{"ip link add switch0 up type bridge group_fwd_mask 0x4000 mcast_snooping 0 && "
                             "ip link add board up master switch0 type veth peer name "} +
                 kWireInterface + " && ip link set " + kWireInterface + " up");
        tap_ = packet_socket(kWireInterface, true);
    });

    // The first request makes the kernel stamp frames as they pass.
    timeval unused{};
    ioctl(tap_.get(), SIOCGSTAMP, &unused);

    const Descriptor host = new_network();
    add_host(host.get(), "lan0", "10.10.10.2/24");
    enter_network(host.get());

    // The same in every run: a board keeps its KORB's MAC, and would call the old one for over a minute.
    must_run("ip link set lan0 address 02:00:00:00:00:02");
    must_run("ip route add 224.0.0.0/4 dev lan0");
}

void Lan::add_host(int network, const std::string& interface, const std::string& address_and_prefix) {
    in_network(wire_.get(), [&] {
        must_run("ip link add port" + std::to_string(ports_++) + " up master switch0 type veth peer name " + interface +
                 " netns " + network_path(network));
    });
    in_network(network, [&] {
        switch_offloads_off(interface);
        must_run("ip address add " + address_and_prefix + " brd + dev " + interface + " && ip link set " + interface +
                 " up");
    });
}

void Lan::watch(Poller& poller) {
    poller.when_readable(tap_.get(), [this] { capture_frames(); });
}

void Lan::capture_frames() {
    constexpr int kMostAtOnce = 10000;  // a flood must not keep the world from its other work
    std::array<uint8_t, 2048> frame;
    for (int count = 0; count < kMostAtOnce; ++count) {
        const ssize_t length = recv(tap_.get(), frame.data(), frame.size(), MSG_DONTWAIT);
        if (length <= 0) return;
        timeval when{};
        const bool stamped = ioctl(tap_.get(), SIOCGSTAMP, &when) == 0;
        capture_.add(Bytes{frame}.first(static_cast<size_t>(length)), stamped ? &when : nullptr);
    }
}

}  // namespace gw::sim
