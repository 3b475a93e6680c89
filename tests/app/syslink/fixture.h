// The stack on the loop-back interface. Its peers speak through the KORB model's codec.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "app/syslink/address_info.h"
#include "app/syslink/queue/queues.h"
#include "platform/descriptor.h"
#include "sim/models/korb/link_codec.h"
#include "tests/support/bytes.h"

namespace gw::test {

namespace korb = sim::korb;

inline constexpr syslink::Endpoint kBoard{ipv4(127, 0, 0, 253), 5588};
inline constexpr syslink::Endpoint kKorb{ipv4(127, 0, 0, 2), 5588};
inline constexpr syslink::Endpoint kStranger{ipv4(127, 0, 0, 3), 5588};

// Gives the board its address, its MAC 02:00:00:00:00:05 and its settings.
void set_up_board(uint32_t address = kBoard.address);

// A GWLNK message for port 0.
Buffer gwlnk(uint8_t code, const Buffer& body = {});

// The application's side of the queues.
struct Delivered {
    syslink::PtMessage code;
    uint32_t sub;
    Buffer payload;
    bool is_gwlnk;

    bool operator==(const Delivered&) const = default;
};
class Application {
public:
    void open();
    [[nodiscard]] bool post_event(const Buffer& payload, syslink::Endpoint to = kKorb) const;
    [[nodiscard]] std::vector<Delivered> take() const;

    syslink::PtMsgQHandle inbox = syslink::kNoQueue;
    syslink::PtMsgQHandle outbox = syslink::kNoQueue;
};

struct Heard : korb::Packet {
    Buffer datagram;
    uint16_t source_port = 0;
    bool valid = false;
};

class Node {
public:
    explicit Node(syslink::Endpoint where);

    // Runs the packet through the receive side, with the next sequence number unless it has one.
    void send(korb::Packet packet);
    void send_raw(const Buffer& datagram) const;
    void acknowledge(const Heard& packet, uint8_t verdict = korb::kFlagAck);

    // All that the board has sent here since the last call.
    std::vector<Heard> hear() const;

    // The same without acknowledgements; what asks for one gets it.
    std::vector<Heard> hear_and_acknowledge();

    syslink::Endpoint endpoint;
    uint32_t board_appears_as = kBoard.address;

private:
    platform::Descriptor socket_;
    uint16_t sequence_ = 100;
};

// The stack without its threads, on a stopped clock.
class SteppedLink : public testing::Test {
protected:
    explicit SteppedLink(uint32_t flags = 0) : flags_(flags) {}
    void SetUp() override;
    void TearDown() override;

    // Lets both sides work, now and after each millisecond.
    static void run(int milliseconds = 0);

    Application application;
    Node korb_node{kKorb};
    Node stranger{kStranger};

private:
    uint32_t flags_;
};

}  // namespace gw::test
