// The other end of a call: a host on the LAN that sends and receives RTP on an ordinary UDP socket.
//
//     FarParty party{{.port = 40000, .ssrc = 0x11223344}};
//     ASSERT_TRUE(connect_call(korb, 0, {.rtp_port = party.port()}));
//     party.speak({kBoard, korb.rtp_port(0)}, sine_voice(1000));
//     ASSERT_TRUE(wait_until([&] { return party.heard().size() >= 8000; }));
//
// Every call is thread-safe and none waits. Addresses are in host order.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/descriptor.h"
#include "sim/clock/clock.h"
#include "sim/models/audio/g711.h"
#include "sim/models/far_party/rtp.h"

namespace gw::sim::far_party {

struct Address {
    uint32_t host = 0;
    uint16_t port = 0;

    bool operator==(const Address&) const = default;
};

struct Options {
    uint32_t address = 0x0A0A0A02;  // 10.10.10.2, which must be this host's
    uint16_t port = 0;              // 0: any that is free
    uint32_t group = 0;             // listens to this paging group instead of its own address

    uint32_t ssrc = 0x5EED0001;
    uint8_t payload_type = 8;
    unsigned interval_ms = 20;
};

struct Datagram {
    Address source;
    Octets bytes;  // as they came
    clock::Duration arrival{};
};

// Fills a packet's payload. It runs under the party's lock.
using Voice = std::function<void(MutableBytes samples)>;

[[nodiscard]] Voice sine_voice(double hz, audio::Law law = audio::Law::kALaw);

// Turns a packet into what goes on the wire, or back; none loses it. Media security and faults both fit in here. It
// runs under the party's lock.
using Transform = std::function<std::optional<Octets>(Bytes datagram)>;

class FarParty {
public:
    // Ends the program if the address cannot be had.
    explicit FarParty(Options options = {});

    [[nodiscard]] uint16_t port() const { return port_; }

    // A packet each interval of the simulation's clock, until fall_silent().
    void speak(Address to, Voice voice);
    void fall_silent();

    void set_ssrc(uint32_t ssrc);
    void set_transforms(Transform sending, Transform receiving);

    // One datagram as it stands, such as UDPTL.
    void send(Address to, Bytes datagram) const;

    // What has come since the start or forget(): the last kKept datagrams; those of them that were RTP after the
    // receiving transform; and the payloads of those, joined.
    static constexpr size_t kKept = 4096;
    [[nodiscard]] std::vector<Datagram> datagrams() const;
    [[nodiscard]] std::vector<RtpPacket> packets() const;
    [[nodiscard]] Octets heard() const;
    void forget();

private:
    struct Arrival {
        Datagram datagram;
        std::optional<RtpPacket> packet;
    };

    void pass();
    void receive();
    void send_due_packets();

    const Options options_;
    platform::Descriptor socket_;
    uint16_t port_ = 0;

    mutable std::mutex mutex_;
    Transform sending_;
    Transform receiving_;
    std::deque<Arrival> arrivals_;

    Address listener_;
    Voice voice_;
    RtpPacket next_;
    clock::Duration due_{};

    std::jthread thread_;
};

}  // namespace gw::sim::far_party
