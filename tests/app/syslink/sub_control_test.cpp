// The NAT test and the parameter protocol.
#include "app/syslink/nat_server.h"
#include "app/syslink/parameter_session.h"
#include "app/syslink/retransmission_buffers.h"
#include "app/syslink/stack.h"
#include "tests/app/syslink/fixture.h"

namespace gw::test {
namespace {

using namespace syslink;

constexpr uint8_t kSubControlFlags = korb::kFlagNeedAck | korb::kFlagSubControl;
constexpr Endpoint kMapped{ipv4(198, 51, 100, 1), 40000};

// Address values, with their length byte.
const std::string kBoardValue = " 08 0001 15D4 7F0000FD ";
const std::string kKorbValue = " 08 0001 15D4 7F000002 ";
const std::string kStrangerValue = " 08 0001 15D4 7F000003 ";
const std::string kMappedValue = " 08 0001 9C40 C6336401 ";
const std::string kNoSecondServer = " 08 0001 186E 00000000 ";

const std::string kReplyAddresses = "01" + kKorbValue + "02" + kMappedValue;
const std::string kGoodReply = "01 02" + kReplyAddresses + "81" + kMappedValue + "82" + kNoSecondServer;

class NatTest : public SteppedLink {
protected:
    NatTest() : SteppedLink(PT_INIT_FLAG_STUN) {}

    // Gives the request, which the KORB has acknowledged.
    Buffer start(StunProcedure type = StunProcedure::kBinding) {
        korb_node.hear();
        EXPECT_EQ(ptPktCmnStartSTUNProc(type, kKorb.address, kKorb.port), 0);
        return korb_node.hear_and_acknowledge().at(0).payload;
    }
    static void reply(Node& from, const std::string& payload) {
        from.send({.type = korb::kGeneralReply, .flags = kSubControlFlags, .payload = hex(payload)});
    }
};

TEST_F(NatTest, MappedAddressKeysAllLaterPackets) {
    ptPktCmnEnableSTUNReportByMsgQ(true);
    EXPECT_EQ(start(), hex("01 01 01" + kBoardValue + "02" + kKorbValue));
    EXPECT_EQ(ptPktCmnStartSTUNProc(StunProcedure::kBinding, kKorb.address, kKorb.port), -1);

    reply(stranger, kGoodReply);
    EXPECT_EQ(ptPktCmnGetSTUNCurMappedAddr(), std::nullopt);

    korb_node.board_appears_as = kMapped.address;
    reply(korb_node, kGoodReply);
    EXPECT_TRUE(korb_node.hear().at(0).valid) << "the acknowledgement comes before the result";
    EXPECT_EQ(ptPktCmnGetSTUNProcState(), PT_STUN_STATE_DONE);
    EXPECT_FALSE(ptPktCmnCheckSTUNRepPeerNATEnv());
    EXPECT_EQ(application.take(),
              (std::vector<Delivered>{{PtMessage::GenRep, 27, hex("02 04 016433C6 07 02 409C"), false}}));

    reply(korb_node, "01 03" + kReplyAddresses + "84 02 0004");
    reply(korb_node, "01 02");
    run(5000);
    EXPECT_EQ(ptPktCmnGetSTUNCurMappedAddr(), kMapped) << "late replies change nothing";
    ASSERT_TRUE(application.post_event(gwlnk(29)));
    run();
    EXPECT_EQ(korb_node.hear_and_acknowledge().size(), 1U);

    start();
    reply(korb_node, "01 02 01" + kStrangerValue + "81" + kMappedValue + "82" + kNoSecondServer);
    EXPECT_TRUE(ptPktCmnCheckSTUNRepPeerNATEnv());
}

TEST_F(NatTest, EveryBadOutcomeEndsInFailed) {
    const std::pair<std::string, int> replies[] = {
        {"01 02" + kReplyAddresses + "82" + kNoSecondServer, 0},
        {"01 02" + kReplyAddresses + "81 04 C6336401 82" + kNoSecondServer, 0},
        {"01 02 81" + kMappedValue + "82" + kNoSecondServer, 0},
        {"01 02" + kReplyAddresses + "81 08 0002 9C40 C6336401 82" + kNoSecondServer, 0},
        {"01 03" + kReplyAddresses + "84 02 0004", 0},
        {"01 03" + kReplyAddresses, 4000},
        {"01 03 84 02 0004", 4000},
        {"01 09", 4000},
    };
    for (const auto& [payload, takes_ms] : replies) {
        SCOPED_TRACE(payload);
        ptPktCmnForceSTUNMappedAddr(kMapped);
        start();
        reply(korb_node, payload);
        if (takes_ms > 0) {
            run(takes_ms - 1);
            EXPECT_EQ(ptPktCmnGetSTUNProcState(), PT_STUN_STATE_RUNNING);
            run(1);
        }
        EXPECT_EQ(ptPktCmnGetSTUNProcState(), PT_STUN_STATE_FAILED);
        EXPECT_EQ(ptPktCmnGetSTUNCurMappedAddr(), Endpoint{});
    }

    ASSERT_EQ(ptPktCmnStartSTUNProc(StunProcedure::kBinding, kKorb.address, kKorb.port), 0);
    run(1100);
    EXPECT_EQ(ptPktCmnGetSTUNProcState(), PT_STUN_STATE_FAILED) << "never acknowledged";
}

TEST_F(NatTest, ChangeOfPortKeepsTheMappedAddressWhateverItsOutcome) {
    for (const PtStunState outcome : {PT_STUN_STATE_DONE, PT_STUN_STATE_FAILED}) {
        start(StunProcedure::kChangePort);
        reply(korb_node, kGoodReply);
        EXPECT_EQ(korb_node.hear_and_acknowledge().at(0).payload,
                  hex("01 01 01" + kBoardValue + "02" + kKorbValue + "42 02 0002"));
        if (outcome == PT_STUN_STATE_DONE) reply(korb_node, kGoodReply);
        run(4000);
        EXPECT_EQ(ptPktCmnGetSTUNStepState(4), outcome);
        EXPECT_EQ(ptPktCmnGetSTUNProcState(), PT_STUN_STATE_DONE);
        EXPECT_EQ(ptPktCmnGetSTUNCurMappedAddr(), kMapped);
    }
}

TEST_F(NatTest, ServerAnswersBindRequests) {
    const auto ask = [&](const std::string& tlvs, Node& listener) {
        korb_node.send({.type = korb::kGeneralRequest, .flags = kSubControlFlags, .payload = hex("01 01" + tlvs)});
        return listener.hear_and_acknowledge().at(0);
    };
    const std::string source = "01" + kMappedValue;
    const std::string to_korb = "01" + kBoardValue + "02" + kKorbValue;
    const std::string to_stranger = "01" + kBoardValue + "02" + kStrangerValue;
    const std::string result = "81" + kKorbValue + "82" + kNoSecondServer;

    const struct {
        std::string request;
        Node& listener;
        std::string answer;
        uint16_t from_port = 5588;
    } rows[] = {
        {source, korb_node, "01 02" + to_korb + result},
        {source + "42 02 0002", korb_node, "01 02" + to_korb + result, 6254},
        {source + "41" + kStrangerValue, stranger, "01 02" + to_stranger + result + "83" + kStrangerValue},
        {"", korb_node, "01 03" + to_korb + "84 02 0002"},
        {"01 08 0002 15D4 7F000002", korb_node, "01 03" + to_korb + "84 02 0002"},
        {source + "41" + kBoardValue, korb_node, "01 03" + to_korb + "84 02 0004"},
        {source + "42 02 0004", korb_node, "01 03" + to_korb + "84 02 0004"},
        {source + "42 02 0001", korb_node, "01 03" + to_korb + "84 02 0008"},
    };
    for (const auto& row : rows) {
        const Heard answer = ask(row.request, row.listener);
        EXPECT_EQ(to_hex(answer.payload), to_hex(hex(row.answer)));
        EXPECT_EQ(answer.source_port, row.from_port);
    }
    EXPECT_TRUE(ptPktCmnCheckSTUNReqPeerNATEnv());

    ptPktCmnSet2ndSTUNServerInfo(kStranger);
    EXPECT_EQ(ask(source + "42 02 0003", stranger).payload,
              hex("01 01" + to_stranger + "41" + kKorbValue + "42 02 0002"));
    EXPECT_EQ(ask(source + "41" + kStrangerValue + "42 02 0001", korb_node).payload,
              hex("01 03" + to_korb + "84 02 0004"));
}

struct Party {
    std::string type, mac, address;
};
const Party kThisBoard{"0522", "020000000005", "7F0000FD"};
const Party kManager{"0101", "02AAAAAAAAAA", "7F000002"};
const Party kRival{"0102", "02BBBBBBBBBB", "7F000003"};

Buffer parameter_message(uint8_t code, uint8_t session, const Party& to, const Party& from, const std::string& body) {
    return Buffer{2, code, 0x31, 2, 0, session} +
           hex("3202" + to.type + "3306" + to.mac + "3404" + to.address + "3502" + from.type + "3606" + from.mac +
               "3704" + from.address + body);
}

class ParameterProtocol : public SteppedLink {
protected:
    void send(const Buffer& payload) {
        korb_node.send({.type = korb::kGeneralRequest, .flags = kSubControlFlags, .payload = payload});
    }
};

TEST_F(ParameterProtocol, HoldsOneSessionAtATime) {
    constexpr int kNoReply = -1;
    const struct {
        const char* what;
        const Party& from;
        uint8_t code, session, reply_code, reply_session;
        int result;
    } steps[] = {
        {"presence", kManager, 17, 0, 20, 0, 0},
        {"start", kManager, 33, 7, 36, 7, 0},
        {"a rival's presence", kRival, 17, 0, 20, 0, 1},
        {"a rival's start", kRival, 33, 9, 36, 9, 1},
        {"a rival's end", kRival, 34, 7, 40, 7, 1},
        {"a rival's get", kRival, 66, 7, 0, 0, kNoReply},
        {"a rival's set", kRival, 65, 7, 0, 0, kNoReply},
        {"the partner's presence", kManager, 17, 7, 20, 0, 0},
        {"get", kManager, 66, 7, 72, 7, 0},
        {"restart", kManager, 130, 7, 0, 0, kNoReply},
        {"set, which ends the session", kManager, 65, 7, 68, 7, 1},
        {"end without a session", kManager, 34, 7, 40, 7, 1},
        {"the next start", kRival, 33, 9, 36, 9, 0},
        {"end", kRival, 34, 9, 40, 9, 0},
        {"presence again", kManager, 17, 0, 20, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        send(parameter_message(step.code, step.session, kThisBoard, step.from, "11 01 01"));
        const std::vector<Heard> replies = (&step.from == &kRival ? stranger : korb_node).hear_and_acknowledge();
        ASSERT_EQ(replies.size(), step.result == kNoReply ? 0U : 1U);
        if (replies.empty()) continue;
        EXPECT_EQ(std::pair(replies[0].type, replies[0].flags), std::pair(korb::kGeneralReply, kSubControlFlags));
        EXPECT_EQ(replies[0].payload, parameter_message(step.reply_code, step.reply_session, step.from, kThisBoard,
                                                        step.result == 0 ? "21 01 00" : "21 01 01"));
    }
    EXPECT_TRUE(application.take().empty());
}

TEST_F(ParameterProtocol, PresenceMayLeaveTheAddresseeOpenAndIsAnsweredOnTheGroup) {
    const Node group{{PT_MC_GROUP, PT_MC_PORT}};
    const std::string no_mac = "000000000000";
    const std::pair<Party, bool> addressees[] = {
        {{"0000", no_mac, "00000000"}, true},  {{"0022", no_mac, "00000000"}, true},
        {{"0F00", no_mac, "7F0000FD"}, true},  {{"0023", no_mac, "00000000"}, false},
        {{"0822", no_mac, "00000000"}, false}, {{"0222", no_mac, "00000000"}, false},
        {{"0522", no_mac, "7F0000FC"}, false}, {{"0522", kRival.mac, "00000000"}, false},
    };
    for (const auto& [addressee, answered] : addressees) {
        send(parameter_message(33, 1, addressee, kManager, "11 01 00"));
        send(parameter_message(17, 0, addressee, kManager, "11 01 00"));
        const std::vector<Heard> replies = group.hear();
        ASSERT_EQ(replies.size(), answered ? 1U : 0U) << addressee.type;
        if (answered) {
            EXPECT_EQ(replies[0].flags, korb::kFlagSubControl);
        }
    }
}

TEST_F(ParameterProtocol, RequestsThatDoNotSayWhereTheyComeFromAreIgnored) {
    const Node group{{PT_MC_GROUP, PT_MC_PORT}};
    const Buffer without_address =
        Buffer{2, 33, 0x31, 2, 0, 1} + hex("3202 0522 3306 020000000005 3404 7F0000FD 3502 0101 3606 02AAAAAAAAAA");
    const Party nowhere{kManager.type, kManager.mac, "00000000"};
    for (const char* reply_mode : {"11 01 01", "11 01 00"}) {
        SCOPED_TRACE(reply_mode);
        send(without_address + hex(reply_mode));
        send(parameter_message(33, 1, kThisBoard, nowhere, reply_mode));
        send(parameter_message(17, 0, kThisBoard, nowhere, reply_mode));
        EXPECT_TRUE(group.hear().empty());
        EXPECT_EQ(retransmission_buffer_use(), BufferUse{}) << "nothing waits to be resent";
    }

    send(parameter_message(33, 9, kThisBoard, kRival, "11 01 01"));
    const std::vector<Heard> replies = stranger.hear_and_acknowledge();
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].payload, parameter_message(36, 9, kRival, kThisBoard, "21 01 00")) << "no session was taken";
}

TEST_F(ParameterProtocol, NoticesReachTheApplicationButAreNoCommands) {
    const Buffer reply = parameter_message(36, 1, kThisBoard, kManager, "21 01 00");
    const Buffer restart = parameter_message(130, 1, kThisBoard, kManager, "11 01 01");
    ptPktCmnSetParamTAReqNotifyMode(true);
    send(reply);
    send(parameter_message(36, 1, kRival, kManager, "21 01 00"));
    send(restart);
    EXPECT_EQ(application.take(),
              (std::vector<Delivered>{{PtMessage::GenRep, 28, reply, false}, {PtMessage::GenReq, 20, restart, false}}));
}

}  // namespace
}  // namespace gw::test
