// The KORB's end of the system link, on real UDP sockets and a thread of its own: acknowledgements, resends, the
// duplicate check, the multicast group and the NAT-test server. It knows nothing of what the payloads mean.
//
//     Link link;
//     const auto registration = link.receive();
//     EXPECT_TRUE(link.acknowledged(link.send_command(call_id_set)));
//
// Any thread may call any member. Protocol times run on sim::clock; the limits of the waits are real time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "sim/clock/clock.h"
#include "sim/models/korb/link_codec.h"

namespace gw::sim::korb {

// A datagram that reached the KORB.
struct Arrival {
    Packet packet;
    Endpoint from;
    bool valid = false;
    bool on_group = false;  // came to the multicast socket
    clock::Duration time{};
    Buffer datagram;
};

enum class NatAnswer : uint8_t { kReply, kNone, kWithoutMappedAddress, kError, kErrorWithoutCode };

struct LinkFaults {
    bool silent = false;             // answers nothing and delivers nothing, as if unplugged
    unsigned refuse = 0;             // so many of the next packets get a nak
    unsigned loss_percent = 0;       // in both directions
    unsigned duplicate_percent = 0;  // twice in a row, in both directions
    clock::Duration delay{};         // of all that the KORB sends
    NatAnswer nat = NatAnswer::kReply;
};

struct LinkOptions {
    uint32_t address = 0x0A0A0A02;  // 10.10.10.2; an interface must hold it
    uint16_t port = kLinkPort;
    uint8_t version = 18;

    // Where commands go until a board's event has shown where it is.
    Endpoint board{0x0A0A0AFD, kLinkPort};

    // Patient, so that a slow host does not lose commands.
    unsigned resends = 20;
    clock::Duration resend_interval = std::chrono::milliseconds{300};

    LinkConstants constants;
    LinkFaults faults;

    // Gets each new valid packet, other than acknowledgements and bind requests, in place of receive(). It runs on
    // the link's thread with no lock held: it may send, but must not wait for the link.
    std::function<void(const Arrival&)> on_packet;
};

class Link {
public:
    using Ticket = uint64_t;
    using Limit = std::chrono::milliseconds;
    static constexpr Limit kPatience{60'000};

    explicit Link(LinkOptions options = {});
    ~Link();  // on_packet is not called once this has returned

    // False when the sockets could not be opened.
    [[nodiscard]] bool ok() const;

    // These never wait. Packets that ask for an acknowledgement leave one at a time, in order.
    Ticket send_command(Buffer payload);
    Ticket send_multicast_command(Buffer payload);
    Ticket send_batch(const std::vector<Buffer>& messages) { return send_command(make_batch(messages)); }

    // Any packet, to the board unless told otherwise. The link fills in the version and the sequence number.
    Ticket send(Packet packet, std::optional<Endpoint> to = std::nullopt);

    // Bytes as they stand, once, past the faults.
    void send_raw(Bytes datagram, std::optional<Endpoint> to = std::nullopt);

    // Waits until the packet is acknowledged (true) or given up.
    [[nodiscard]] bool acknowledged(Ticket ticket, Limit limit = kPatience);

    // Waits until nothing awaits an acknowledgement.
    [[nodiscard]] bool flush(Limit limit = kPatience);

    // Gives up all that awaits one, as when the board is known to have restarted.
    void abandon();

    // The next packet, when there is no on_packet.
    [[nodiscard]] std::optional<Arrival> receive(Limit limit = kPatience);

    // The last few thousand datagrams as they came off the wire, before any fault: invalid ones, repeats and
    // acknowledgements too.
    [[nodiscard]] std::vector<Arrival> history() const;

    [[nodiscard]] Endpoint board() const;
    void set_board(Endpoint board);
    void set_faults(const LinkFaults& faults);

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace gw::sim::korb
