#include "app/syslink/transmit_thread.h"

#include "app/syslink/sender.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack_thread.h"
#include "app/syslink/timers.h"

namespace gw::syslink {
namespace {

constexpr uint32_t kIdleSleepMs = 2;

// Sets of senders.
constexpr uint8_t kMain = 1 << PT_MSGQ_OBJ_APP_MAIN;
constexpr uint8_t kApplication =
    kMain | 1 << PT_MSGQ_OBJ_APP_SUB1 | 1 << PT_MSGQ_OBJ_APP_SUB2 | 1 << PT_MSGQ_OBJ_APP_SUB3;
constexpr uint8_t kReceiveSide = 1 << PT_MSGQ_OBJ_PROT_RX;

struct SendRule {
    PtMessage code;
    uint32_t sub;
    uint8_t senders;
    uint8_t flags;
};

// What may be queued, by whom, and the header flags that it gets. Anything else is dropped.
// clang-format off
constexpr SendRule kSendRules[] = {
    {PtMessage::MPPPEvt, PT_SUBMSG_TX_UC,        kApplication,         PT_PKT_FLAG_NEED_ACK},
    {PtMessage::MPPPEvt, PT_SUBMSG_TX_MC,        kApplication,         PT_PKT_FLAG_MC},
    {PtMessage::MPPPReq, PT_SUBMSG_TX_UC,        kApplication,         0},
    {PtMessage::MPPPReq, PT_SUBMSG_TX_MC,        kApplication,         PT_PKT_FLAG_MC},
    {PtMessage::MPPPRep, PT_SUBMSG_TX_UC,        kApplication,         0},
    {PtMessage::MPPPRep, PT_SUBMSG_TX_MC,        kApplication,         PT_PKT_FLAG_MC},

    {PtMessage::GenCmd,  PT_SUBMSG_PPPP_CMD,     kApplication,         PT_PKT_FLAG_NEED_ACK},
    {PtMessage::GenCmd,  PT_SUBMSG_PPPP_CMD_ALT, kApplication,         PT_PKT_FLAG_NEED_ACK},

    {PtMessage::GenEvt,  PT_SUBMSG_PPPP_EVT,     kApplication,         PT_PKT_FLAG_NEED_ACK},
    {PtMessage::GenEvt,  PT_SUBMSG_PPPP_EVT_ALT, kApplication,         PT_PKT_FLAG_NEED_ACK},
    {PtMessage::GenEvt,  PT_SUBMSG_ACK,          kReceiveSide,         PT_PKT_FLAG_ACK},
    {PtMessage::GenEvt,  PT_SUBMSG_ACK_ALT,      kReceiveSide,         PT_PKT_FLAG_ACK},
    {PtMessage::GenEvt,  PT_SUBMSG_NAK,          kReceiveSide,         PT_PKT_FLAG_NAK},
    {PtMessage::GenEvt,  PT_SUBMSG_NAK_ALT,      kReceiveSide,         PT_PKT_FLAG_NAK},

    {PtMessage::GenReq,  PT_SUBMSG_ECHO_REQ,     kMain,                PT_PKT_FLAG_ECHO_REQ},
    {PtMessage::GenReq,  PT_SUBMSG_STUN_REQ,     kMain,                PT_PKT_FLAG_SUBCTL | PT_PKT_FLAG_NEED_ACK},
    {PtMessage::GenReq,  PT_SUBMSG_PARAM_REQ_UC, kMain,                PT_PKT_FLAG_SUBCTL | PT_PKT_FLAG_NEED_ACK},
    {PtMessage::GenReq,  PT_SUBMSG_PARAM_REQ_MC, kMain,                PT_PKT_FLAG_SUBCTL | PT_PKT_FLAG_MC},
    {PtMessage::GenReq,  PT_SUBMSG_PPPP_REQ,     kApplication,         0},
    {PtMessage::GenReq,  PT_SUBMSG_PPPP_REQ_ALT, kApplication,         0},

    {PtMessage::GenRep,  PT_SUBMSG_ECHO_REP,     kReceiveSide,         PT_PKT_FLAG_ECHO_REP},
    {PtMessage::GenRep,  PT_SUBMSG_PARAM_REP_UC, kMain | kReceiveSide, PT_PKT_FLAG_SUBCTL | PT_PKT_FLAG_NEED_ACK},
    {PtMessage::GenRep,  PT_SUBMSG_PARAM_REP_MC, kMain | kReceiveSide, PT_PKT_FLAG_SUBCTL | PT_PKT_FLAG_MC},
    {PtMessage::GenRep,  PT_SUBMSG_PPPP_REP,     kApplication,         0},
    {PtMessage::GenRep,  PT_SUBMSG_PPPP_REP_ALT, kApplication,         0},
};
// clang-format on

StackThread g_thread{"ptPktTxThread", PT_MSGQ_OBJ_PROT_TX};

bool transmit_pass() {
    const QueueStep step = ptPktTxMsgQProcess();
    if (step == QueueStep::kIdle) ptTmrMSleep(kIdleSleepMs);
    return step != QueueStep::kTerminated;
}

}  // namespace

bool open_transmit_side() { return g_siPktRxSocket >= 0 && g_thread.open_queue(PT_MSGQ_MODE_RCV); }

bool ptPktTxInitialize() { return open_transmit_side() && g_thread.start(transmit_pass); }

void ptPktTxTerminate() { g_thread.stop(); }

QueueStep ptPktTxMsgQProcess() {
    PtMsgQBuffer buffer;
    const Bytes message = g_thread.receive(buffer);
    if (message.empty()) return QueueStep::kIdle;
    if (g_thread.is_terminate_message(message)) return QueueStep::kTerminated;
    ptPktTxProcessRcvMsg(message);
    return QueueStep::kWorked;
}

bool ptPktTxProcessRcvMsg(Bytes message) {
    const auto header = ptMsgQReadHeaderAll(message);
    const auto param = ptMsgQGetParamType3(message);
    if (!header || !param || header->SenderID >= kQueueObjects) return false;

    for (const SendRule& rule : kSendRules) {
        if (rule.code == header->Message && rule.sub == param->SubMsg && (rule.senders >> header->SenderID & 1) != 0) {
            return ptPktTxMakeAndSendPkt({header->SenderID, rule.code, rule.sub, param->part1, param->part2},
                                         rule.flags);
        }
    }
    return false;
}

}  // namespace gw::syslink
