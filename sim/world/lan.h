#pragma once

#include "sim/world/capture.h"
#include "sim/world/poller.h"

namespace gw::sim {

// The LAN: a switch in a namespace of its own, with a cable to the board and one to the host.
//
//     lan0 10.10.10.2 ---- switch0 ---- wire0, where the board plugs in and lan.pcap is taken
class Lan {
public:
    // Moves the calling thread into a new network namespace: the host, with lan0.
    explicit Lan(const std::filesystem::path& state);

    [[nodiscard]] int wire_namespace() const { return wire_.get(); }

    // Plugs another machine in, by an interface of that name in its namespace.
    void add_host(int network, const std::string& interface, const std::string& address_and_prefix);

    void watch(Poller& poller);

    // Writes what has passed so far to the capture.
    void capture_frames();

private:
    Descriptor wire_;
    Descriptor tap_;
    Capture capture_;
    int ports_ = 0;
};

}  // namespace gw::sim
