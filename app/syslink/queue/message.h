// The messages that the application and the stack queue for each other: a 4-byte header and one of five parameter
// forms. They never leave the process, so all fields but ParamLen are in the machine's byte order.
#pragma once

#include <optional>

#include "common/bytes.h"

namespace gw::syslink {

// A queue; as a sender, the thread that reads it.
enum PtMsgQObject : uint8_t {
    PT_MSGQ_OBJ_APP_MAIN,
    PT_MSGQ_OBJ_APP_SUB1,
    PT_MSGQ_OBJ_APP_SUB2,
    PT_MSGQ_OBJ_APP_SUB3,
    PT_MSGQ_OBJ_PROT_TX,
    PT_MSGQ_OBJ_PROT_RX,
    PT_MSGQ_OBJ_PROT_TMR,
};
inline constexpr size_t kQueueObjects = 7;

enum class PtMessage : uint8_t { GenCmd, GenEvt, GenReq, GenRep, MPPPCmd, MPPPEvt, MPPPReq, MPPPRep };

// Sub-messages towards the transmit side. Some numbers mean something else in the other direction.
inline constexpr uint32_t PT_SUBMSG_TERMINATE = 0;
inline constexpr uint32_t PT_SUBMSG_TX_UC = 1;
inline constexpr uint32_t PT_SUBMSG_TX_MC = 3;
inline constexpr uint32_t PT_SUBMSG_PPPP_CMD = 10;  // both directions
inline constexpr uint32_t PT_SUBMSG_PPPP_CMD_ALT = 12;
inline constexpr uint32_t PT_SUBMSG_ACK = 14;
inline constexpr uint32_t PT_SUBMSG_NAK = 15;
inline constexpr uint32_t PT_SUBMSG_ACK_ALT = 16;
inline constexpr uint32_t PT_SUBMSG_NAK_ALT = 17;
inline constexpr uint32_t PT_SUBMSG_PPPP_EVT = 19;
inline constexpr uint32_t PT_SUBMSG_PPPP_EVT_ALT = 21;
inline constexpr uint32_t PT_SUBMSG_ECHO_REQ = 23;
inline constexpr uint32_t PT_SUBMSG_STUN_REQ = 24;
inline constexpr uint32_t PT_SUBMSG_PARAM_REQ_UC = 25;
inline constexpr uint32_t PT_SUBMSG_PARAM_REQ_MC = 26;
inline constexpr uint32_t PT_SUBMSG_PPPP_REQ = 27;
inline constexpr uint32_t PT_SUBMSG_PPPP_REQ_ALT = 29;
inline constexpr uint32_t PT_SUBMSG_ECHO_REP = 31;
inline constexpr uint32_t PT_SUBMSG_STUN_REP = 32;
inline constexpr uint32_t PT_SUBMSG_PARAM_REP_UC = 33;
inline constexpr uint32_t PT_SUBMSG_PARAM_REP_MC = 34;
inline constexpr uint32_t PT_SUBMSG_PPPP_REP = 35;
inline constexpr uint32_t PT_SUBMSG_PPPP_REP_ALT = 37;

// Sub-messages towards the application.
inline constexpr uint32_t PT_SUBMSG_RX_UC = 2;
inline constexpr uint32_t PT_SUBMSG_RX_MC = 4;
inline constexpr uint32_t PT_SUBMSG_PPPP_EVT_RX = 14;
inline constexpr uint32_t PT_SUBMSG_PARAM_REQ_RX_UC = 20;
inline constexpr uint32_t PT_SUBMSG_PARAM_REQ_RX_MC = 21;
inline constexpr uint32_t PT_SUBMSG_PPPP_REQ_RX = 22;
inline constexpr uint32_t PT_SUBMSG_ECHO_REP_RX = 26;
inline constexpr uint32_t PT_SUBMSG_STUN_RESULT = 27;
inline constexpr uint32_t PT_SUBMSG_PARAM_REP_RX_UC = 28;
inline constexpr uint32_t PT_SUBMSG_PARAM_REP_RX_MC = 29;
inline constexpr uint32_t PT_SUBMSG_PPPP_REP_RX = 30;
inline constexpr uint32_t PT_SUBMSG_STUN_TIMEOUT = 32;

inline constexpr size_t kMaxQueueMessage = 1024;
using PtMsgQBuffer = std::array<uint8_t, kMaxQueueMessage>;

struct PtMsgQHeader {
    uint8_t SenderID = 0;
    PtMessage Message = PtMessage::GenCmd;
    uint16_t ParamLen = 0;
};

// The spans of a form point into the message that it was taken from, or at what is to be written.
struct PtMsgQParamType0 {
    Bytes data;
};
struct PtMsgQParamType1 {
    uint32_t SubMsg = 0;
    Bytes data;
};
struct PtMsgQParamType2 {
    uint32_t SubMsg = 0;
    uint32_t Value1 = 0;
    uint32_t Value2 = 0;

    bool operator==(const PtMsgQParamType2&) const = default;
};
struct PtMsgQParamType3 {
    uint32_t SubMsg = 0;
    Bytes part1;  // the address info
    Bytes part2;  // the payload
};
struct PtMsgQParamType4 {
    uint32_t SubMsg = 0;
    uint32_t Value = 0;
    Bytes data;
};

constexpr size_t ptMsgQGetHeaderLength() { return 4; }

// What a form-3 message takes beside its two parts.
inline constexpr size_t kType3Overhead = ptMsgQGetHeaderLength() + 12;

// They refuse a sender that is no queue object, and parameters that would not fit the buffer.
[[nodiscard]] bool ptMsgQWriteHeaderSenderID(PtMsgQBuffer& message, uint8_t sender);
void ptMsgQWriteHeaderMessage(PtMsgQBuffer& message, PtMessage code);
[[nodiscard]] bool ptMsgQWriteHeaderParamLen(PtMsgQBuffer& message, size_t length);
[[nodiscard]] bool ptMsgQWriteHeaderAll(PtMsgQBuffer& message, uint8_t sender, PtMessage code, size_t length);

// The offset behind the bytes written; 0 when they would touch the header or pass the end.
[[nodiscard]] size_t ptMsgQWriteParamPart(PtMsgQBuffer& message, size_t offset, Bytes part);

// The length of the whole message; 0 when it does not fit.
[[nodiscard]] size_t ptMsgQWriteParamType0(PtMsgQBuffer& message, const PtMsgQParamType0& param);
[[nodiscard]] size_t ptMsgQWriteParamType1(PtMsgQBuffer& message, const PtMsgQParamType1& param);
[[nodiscard]] size_t ptMsgQWriteParamType2(PtMsgQBuffer& message, const PtMsgQParamType2& param);
[[nodiscard]] size_t ptMsgQWriteParamType3(PtMsgQBuffer& message, const PtMsgQParamType3& param);
[[nodiscard]] size_t ptMsgQWriteParamType4(PtMsgQBuffer& message, const PtMsgQParamType4& param);

// None when the message is too short for what it announces.
[[nodiscard]] std::optional<PtMsgQHeader> ptMsgQReadHeaderAll(Bytes message);
[[nodiscard]] std::optional<uint32_t> ptMsgQReadParamSubMsg(Bytes message);
[[nodiscard]] std::optional<PtMsgQParamType0> ptMsgQGetParamType0(Bytes message);
[[nodiscard]] std::optional<PtMsgQParamType1> ptMsgQGetParamType1(Bytes message);
[[nodiscard]] std::optional<PtMsgQParamType2> ptMsgQGetParamType2(Bytes message);
[[nodiscard]] std::optional<PtMsgQParamType3> ptMsgQGetParamType3(Bytes message);
[[nodiscard]] std::optional<PtMsgQParamType4> ptMsgQGetParamType4(Bytes message);

// The same with the data copied to `storage`, so that it outlives the message.
[[nodiscard]] std::optional<PtMsgQParamType0> ptMsgQReadParamType0(Bytes message, PtMsgQBuffer& storage);
[[nodiscard]] std::optional<PtMsgQParamType1> ptMsgQReadParamType1(Bytes message, PtMsgQBuffer& storage);
[[nodiscard]] std::optional<PtMsgQParamType3> ptMsgQReadParamType3(Bytes message, PtMsgQBuffer& storage);
[[nodiscard]] std::optional<PtMsgQParamType4> ptMsgQReadParamType4(Bytes message, PtMsgQBuffer& storage);

// True for a message on /msg/appmain whose payload is a GWLNK message: MPPP from the KORB, or PPPP from another board.
// Echo replies, parameter notices and NAT-test reports are not, and any node can cause them: never run them as
// commands.
[[nodiscard]] bool carries_gwlnk(Bytes message);

}  // namespace gw::syslink
