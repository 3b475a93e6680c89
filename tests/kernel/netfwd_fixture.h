// The real netfwd.ko between two real network stacks.
//
//     far party 10.10.10.2 (lan0) ---- eth0 10.10.10.253 | netfwd | eth1 ---- dsp0
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "common/abi/netfwd.h"
#include "common/packet_headers.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/proc_files.h"
#include "sim/host/namespaces.h"
#include "sim/host/process.h"
#include "sim/host/sockets.h"
#include "tests/support/bytes.h"

namespace gw::test {

// Addresses are kept in host byte order; endpoint() swaps them for the socket calls, and a test
// has to swap a received one back before comparing.
inline constexpr uint32_t kBoard = ipv4(10, 10, 10, 253);
inline constexpr uint32_t kFarParty = ipv4(10, 10, 10, 2);

inline sockaddr_in endpoint(uint32_t address, uint16_t port) { return {AF_INET, htons(port), {htonl(address)}, {}}; }

// Empty when nothing comes.
inline Buffer receive(const sim::Descriptor& socket, sockaddr_in* sender = nullptr) {
    // The wait bounds a failing test to 20 seconds for each missing packet. An error from recvfrom
    // also ends as an empty buffer, since its -1 is raised to 0 below.
    if (!platform::wait_readable(socket.get(), std::chrono::seconds{20})) return {};
    Buffer data(8192);
    // sizeof does not evaluate its operand, so a null sender is fine here.
    socklen_t length = sizeof *sender;
    data.resize(std::max<ssize_t>(recvfrom(socket.get(), data.data(), data.size(), 0,
                                           reinterpret_cast<sockaddr*>(sender), sender != nullptr ? &length : nullptr),
                                  0));
    return data;
}

inline void send_to(const sim::Descriptor& socket, const Buffer& data, uint32_t address, uint16_t port) {
    const sockaddr_in to = endpoint(address, port);
    // The result is not checked: a datagram that was not sent shows up as an empty receive() at
    // the other end.
    sendto(socket.get(), data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Each test gets its own far network and a freshly loaded module, so no driver state passes from
// one test to the next.
class Netfwd : public testing::Test {
protected:
    // The order matters: the peers are created straight inside the far network, which then
    // configures them itself; the module is loaded once both links exist, and its device can be
    // opened only after that.
    void SetUp() override {
        const std::string outside = " netns " + sim::network_path(lan_.get());
        sim::must_run("ip link add eth0 address 02:00:00:00:00:05 up type veth peer name lan0" + outside +
                      " && ip link add eth1 up type veth peer name dsp0" + outside +
                      " && ip address add 10.10.10.253/24 dev eth0");
        on_lan([] {
            sim::must_run(
                "ip address add 10.10.10.2/24 dev lan0 && ip link set lan0 up && ip link set dsp0 up && "
                "ip route add default via 10.10.10.253");
        });
        sim::must_run("load-modules netfwd");
        device_ = platform::open_device("/dev/netfwdc");
        ASSERT_GE(device_, 0);
    }

    // The module warns of any object that it has not freed, and a warning ends the guest.
    void TearDown() override {
        unload();
        // Deleting one end of a veth pair removes its peer too.
        sim::must_run("ip link del eth0 && ip link del eth1");
    }

    // May be called twice: the exchange leaves -1 behind, so TearDown does nothing more after a
    // test that has unloaded by itself. The device is closed first because an open one keeps the
    // module in use.
    void unload() {
        if (device_ < 0) return;
        platform::close_device(std::exchange(device_, -1));
        sim::must_run("rmmod netfwd");
    }

    // The record goes to the driver as writable bytes, so an answer can come back in it. The
    // forwarding reference lets callers pass a temporary when they need no answer.
    template <typename Record>
    int command(unsigned number, Record&& record) const {
        return platform::control_device(device_, number, mutable_bytes_of(record));
    }

    void on_lan(const std::function<void()>& action) const { sim::in_network(lan_.get(), action); }

    // A socket belongs to the network in which it was created. Only its creation has to run there;
    // binding, sending and receiving then work from the test's own side.
    [[nodiscard]] sim::Descriptor far_socket(uint16_t port, uint32_t address = kFarParty) const {
        sim::Descriptor made;
        on_lan([&] { made.reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)); });
        const sockaddr_in local = endpoint(address, port);
        EXPECT_EQ(bind(made.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        return made;
    }

    sim::Descriptor lan_ = sim::new_network();
    int device_ = -1;
};

}  // namespace gw::test
