// The parameter protocol on the wire: sub-control protocol 2, a code, seven header TLVs and the body's TLVs.
#pragma once

#include "app/syslink/packet.h"

namespace gw::syslink {

enum PtParamCode : uint8_t {
    PT_PARAM_PRESENCE_REQ = 17,
    PT_PARAM_PRESENCE_REP = 20,
    PT_PARAM_SESSION_START_REQ = 33,
    PT_PARAM_SESSION_END_REQ = 34,
    PT_PARAM_SESSION_START_REP = 36,
    PT_PARAM_SESSION_END_REP = 40,
    PT_PARAM_VALUE_SET_REQ = 65,
    PT_PARAM_VALUE_GET_REQ = 66,
    PT_PARAM_VALUE_SET_REP = 68,
    PT_PARAM_VALUE_GET_REP = 72,
    PT_PARAM_RESTART_REQ = 130,
    PT_PARAM_RESTART_REP = 136,
};

[[nodiscard]] bool is_parameter_request(uint8_t code);
[[nodiscard]] bool is_parameter_reply(uint8_t code);

inline constexpr uint8_t PT_PARAM_TLV_REPLY_MODE = 17;
inline constexpr uint8_t PT_PARAM_TLV_RESULT = 33;
inline constexpr uint8_t PT_PARAM_TLV_SESSION_ID = 49;
inline constexpr uint8_t PT_PARAM_TLV_DST_DEV_TYPE = 50;
inline constexpr uint8_t PT_PARAM_TLV_DST_MAC = 51;
inline constexpr uint8_t PT_PARAM_TLV_DST_IP = 52;
inline constexpr uint8_t PT_PARAM_TLV_SRC_DEV_TYPE = 53;
inline constexpr uint8_t PT_PARAM_TLV_SRC_MAC = 54;
inline constexpr uint8_t PT_PARAM_TLV_SRC_IP = 55;

constexpr uint8_t ptPktCmnGetParamMyCPUConf() { return 1; }
constexpr uint8_t ptPktCmnGetParamMyCPUNum() { return 1; }
constexpr uint8_t ptPktCmnGetParamMyAppType() { return 34; }
constexpr uint8_t ptPktCmnGetParamMyCPUType() { return ptPktCmnGetParamMyCPUConf() << 2 | ptPktCmnGetParamMyCPUNum(); }
constexpr uint16_t ptPktCmnGetParamMyDevType() {
    return ptPktCmnGetParamMyCPUType() << 8 | ptPktCmnGetParamMyAppType();
}

struct ParamNode {
    uint16_t device_type = 0;
    MacAddress mac{};
    uint32_t address = 0;

    bool operator==(const ParamNode&) const = default;
};

[[nodiscard]] ParamNode this_board();

// A value that the message lacks is 0.
struct ParamHeader {
    uint16_t session_id = 0;
    ParamNode addressee;
    ParamNode sender;
};

struct ParamMessage {
    ParamHeader header;
    Bytes body;
};

[[nodiscard]] ParamMessage ptPktCmnGetParamHeader(Bytes tlvs);

// The two leading bytes, the header and one body TLV.
using ParamPayload = std::array<uint8_t, 2 + 40 + 3>;

// From this board. `mode` is, in a request, that the reply is to go to the multicast group; in a reply, that the
// request was accepted.
[[nodiscard]] ParamPayload ptPktCmnMakeParamGeneralMsg(PtParamCode code, uint16_t session_id,
                                                       const ParamNode& addressee, bool mode);

// A unicast message asks for an acknowledgement. False when the message is none of this protocol's.
bool ptPktTxSendParamFormatedMsg(Bytes message, Endpoint destination, bool from_application);

}  // namespace gw::syslink
