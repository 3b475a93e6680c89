#include "tests/app/syslink/fixture.h"

#include "app/core/addressing.h"
#include "app/core/net/interface.h"
#include "app/core/settings.h"
#include "app/syslink/dispatch.h"
#include "app/syslink/hooks.h"
#include "app/syslink/receive_thread.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack.h"
#include "app/syslink/timers.h"
#include "app/syslink/transmit_thread.h"
#include "platform/clock.h"
#include "sim/clock/clock.h"

std::optional<gw::MacAddress> gw::syslink::GetKorb_MacSearch(uint32_t /*destination*/) { return std::nullopt; }

namespace gw::test {

using namespace syslink;

void set_up_board(uint32_t address) {
    core::g_dwLocalIpAddr = htonl(address);
    core::g_oMacAddress.store({2, 0, 0, 0, 0, 5});
    core::load_settings();
}

Buffer gwlnk(uint8_t code, const Buffer& body) {
    const Buffer code_and_length{code, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    return hex("AA BB CC DD 01 02") + code_and_length + body;
}

void Application::open() {
    inbox = ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_RCV_NB);
    outbox = ptMsgQOpen(PT_MSGQ_OBJ_PROT_TX, PT_MSGQ_MODE_SND);
}

bool Application::post_event(const Buffer& payload, Endpoint to) const {
    return ptMsgQSendType3Msg(outbox, PT_MSGQ_OBJ_APP_MAIN, PtMessage::MPPPEvt, PT_SUBMSG_TX_UC, PtAddrInfo{to}.bytes(),
                              payload) == 0;
}

std::vector<Delivered> Application::take() const {
    std::vector<Delivered> messages;
    for (PtMsgQBuffer buffer; ptMsgQReceive(inbox, buffer) > 0;) {
        const PtMsgQParamType3 param = ptMsgQGetParamType3(buffer).value();
        messages.push_back({PtMessage{buffer[1]}, param.SubMsg, Buffer(param.part2.begin(), param.part2.end()),
                            carries_gwlnk(buffer)});
    }
    return messages;
}

Node::Node(Endpoint where) : endpoint(where), socket_(socket(AF_INET, SOCK_DGRAM, 0)) {
    const int on = 1;
    setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in name = core::set_sockaddr(where.address, where.port);
    EXPECT_EQ(bind(socket_.get(), reinterpret_cast<const sockaddr*>(&name), sizeof name), 0);
}

void Node::send(korb::Packet packet) {
    if (packet.sequence == 0) packet.sequence = ++sequence_;
    send_raw(korb::encode(packet, endpoint.address));
}

void Node::send_raw(const Buffer& datagram) const { ptPktRxProcessPkt({datagram, endpoint}); }

void Node::acknowledge(const Heard& packet, uint8_t verdict) {
    send({.type = korb::kControlEvent, .flags = verdict, .reference = packet.sequence});
}

std::vector<Heard> Node::hear() const {
    // A datagram that is too short to be a packet marks the end.
    send_datagram(g_siPktRxSocket, hex("00"), endpoint);

    std::vector<Heard> heard;
    while (platform::wait_readable(socket_.get(), std::chrono::seconds{30})) {
        Buffer datagram(2048);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        datagram.resize(
            recvfrom(socket_.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), &length));
        const auto decoded = korb::decode(datagram, board_appears_as);
        if (!decoded) break;
        heard.push_back({decoded->packet, datagram, ntohs(from.sin_port), decoded->valid});
    }
    return heard;
}

std::vector<Heard> Node::hear_and_acknowledge() {
    std::vector<Heard> heard = hear();
    std::erase_if(heard, [](const Heard& packet) { return packet.type == korb::kControlEvent; });
    for (const Heard& packet : heard) {
        EXPECT_TRUE(packet.valid);
        if (packet.has(korb::kFlagNeedAck)) acknowledge(packet);
    }
    return heard;
}

void SteppedLink::SetUp() {
    sim::clock::freeze();
    set_up_board();
    ASSERT_TRUE(prepare_stack(flags_) && open_receive_side() && open_transmit_side());
    application.open();
}

void SteppedLink::TearDown() { ptKTSProtTerminate(); }

void SteppedLink::run(int milliseconds) {
    for (int elapsed = 0; elapsed <= milliseconds; ++elapsed) {
        if (elapsed > 0) sim::clock::advance(std::chrono::milliseconds{1});
        while (ptPktTxMsgQProcess() == QueueStep::kWorked) {
        }
        ptTmrAppTimerProcess();
    }
}

}  // namespace gw::test
