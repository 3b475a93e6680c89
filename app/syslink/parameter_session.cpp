#include "app/syslink/parameter_session.h"

#include <atomic>

#include "app/core/guarded.h"

namespace gw::syslink {
namespace {

constexpr uint16_t kLastSessionId = 65520;
constexpr bool kAccepted = true;
constexpr bool kRefused = false;
constexpr bool kReply = false;

struct Session {
    uint16_t id = 0;
    ParamNode partner;

    [[nodiscard]] bool owns(const ParamHeader& request) const {
        return id == request.session_id && partner.address == request.sender.address;
    }
};

core::Guarded<Session> g_session;
core::Guarded<uint16_t> g_session_counter{1};
std::atomic<bool> g_notify_mode{false};

// A presence request may leave any part of the device type open.
bool device_type_matches(uint16_t wanted) {
    const unsigned application = wanted & 0xFF;
    const unsigned cpu_number = wanted >> 8 & 0x03;
    const unsigned cpu_configuration = wanted >> 10 & 0x07;
    return (application == 0 || application == ptPktCmnGetParamMyAppType()) &&
           (cpu_number == 0 || (cpu_number & ptPktCmnGetParamMyCPUNum()) != 0) &&
           (cpu_configuration == 0 || (cpu_configuration & ptPktCmnGetParamMyCPUConf()) != 0);
}

bool ptPktRxProcessSubCtlParamCheckHdrMyDevID(const ParamNode& addressee, bool exact) {
    const ParamNode board = this_board();
    if (exact) return addressee == board;
    return (addressee.address == 0 || addressee.address == board.address) &&
           (addressee.mac == MacAddress{} || addressee.mac == board.mac) && device_type_matches(addressee.device_type);
}

// A unicast reply goes to the address that the request names, not to where it came from.
void answer(const ParamMessage& request, const ParamPayload& reply) {
    auto mode = find_element(request.body, PT_PARAM_TLV_REPLY_MODE, 1);
    const bool unicast = mode && mode->u8() != 0;
    const Endpoint requester{request.header.sender.address, PT_SIG_PORT};
    ptPktTxSendParamFormatedMsg(reply, unicast ? requester : Endpoint{PT_MC_GROUP, PT_MC_PORT}, false);
}

void refuse(const ParamMessage& request, PtParamCode code) {
    answer(request, ptPktCmnMakeParamGeneralMsg(code, request.header.session_id, request.header.sender, kRefused));
}

ParamPayload to_partner(PtParamCode code, bool mode) {
    const Session session = g_session.load();
    return ptPktCmnMakeParamGeneralMsg(code, session.id, session.partner, mode);
}

void ptPktRxProcessSubCtlParamPresenceReq(const ParamMessage& request) {
    const Session session = g_session.load();
    const bool available = session.id == 0 ? request.header.session_id == 0 : session.owns(request.header);
    answer(request, ptPktCmnMakeParamGeneralMsg(PT_PARAM_PRESENCE_REP, 0, request.header.sender, available));
}

void ptPktRxProcessSubCtlParamSessionStartReq(const ParamMessage& request) {
    const Session session = g_session.load();
    if (session.id != 0 && !session.owns(request.header)) {
        refuse(request, PT_PARAM_SESSION_START_REP);
        return;
    }
    g_session.store({request.header.session_id, request.header.sender});
    answer(request, ptPktCmnMakeParamSessionStartMsg(kAccepted, kReply));
}

void ptPktRxProcessSubCtlParamSessionEndReq(const ParamMessage& request) {
    if (!g_session.load().owns(request.header)) {
        refuse(request, PT_PARAM_SESSION_END_REP);
        return;
    }
    answer(request, ptPktCmnMakeParamSessionEndMsg(kAccepted, kReply));
    g_session.store({});
}

// No value can be set, and a refused set ends the session.
void ptPktRxProcessSubCtlParamValueSetReq(const ParamMessage& request) {
    if (!g_session.load().owns(request.header)) return;
    answer(request, ptPktCmnMakeParamCommonValueSetMsg(kRefused, kReply));
    g_session.store({});
}

void ptPktRxProcessSubCtlParamValueGetReq(const ParamMessage& request) {
    if (g_session.load().owns(request.header)) answer(request, ptPktCmnMakeParamCommonValueGetMsg(kAccepted, kReply));
}

Delivery ptPktRxProcessSubCtlParamNotifyReq(const ReceivedPacket& packet) {
    const bool multicast = packet.header.has(PT_PKT_FLAG_MC);
    return {PtMessage::GenReq, multicast ? PT_SUBMSG_PARAM_REQ_RX_MC : PT_SUBMSG_PARAM_REQ_RX_UC, packet.payload};
}

Delivery ptPktRxProcessSubCtlParamNotifyRep(const ReceivedPacket& packet) {
    const bool multicast = packet.header.has(PT_PKT_FLAG_MC);
    return {PtMessage::GenRep, multicast ? PT_SUBMSG_PARAM_REP_RX_MC : PT_SUBMSG_PARAM_REP_RX_UC, packet.payload};
}

}  // namespace

void ptPktCmnInitParamVars() {
    g_session.store({});
    g_session_counter.store(1);
    g_notify_mode = false;
}

void ptPktRxProcessSubCtlParamMsg(const ReceivedPacket& packet) {
    const uint8_t code = packet.sub_control_code();
    const ParamMessage request = ptPktCmnGetParamHeader(packet.sub_control_tlvs());
    if (!ptPktRxProcessSubCtlParamCheckHdrMyDevID(request.header.addressee, code != PT_PARAM_PRESENCE_REQ)) return;

    // Without its sender's address a request cannot be answered: a reply would be addressed to 0.0.0.0, which no node
    // takes as its own, and by unicast it would be sent there.
    if (request.header.sender.address == 0) return;

    switch (code) {
        case PT_PARAM_PRESENCE_REQ: ptPktRxProcessSubCtlParamPresenceReq(request); break;
        case PT_PARAM_SESSION_START_REQ: ptPktRxProcessSubCtlParamSessionStartReq(request); break;
        case PT_PARAM_SESSION_END_REQ: ptPktRxProcessSubCtlParamSessionEndReq(request); break;
        case PT_PARAM_VALUE_SET_REQ: ptPktRxProcessSubCtlParamValueSetReq(request); break;
        case PT_PARAM_VALUE_GET_REQ: ptPktRxProcessSubCtlParamValueGetReq(request); break;
        default: break;  // a restart is for the application alone to grant
    }
}

std::optional<Delivery> parameter_notice(const ReceivedPacket& packet) {
    const ParamNode addressee = ptPktCmnGetParamHeader(packet.sub_control_tlvs()).header.addressee;
    if (!ptPktRxProcessSubCtlParamCheckHdrMyDevID(addressee, true)) return std::nullopt;

    const uint8_t code = packet.sub_control_code();
    if (is_parameter_reply(code)) return ptPktRxProcessSubCtlParamNotifyRep(packet);
    const bool delegated =
        code == PT_PARAM_VALUE_SET_REQ || code == PT_PARAM_VALUE_GET_REQ || code == PT_PARAM_RESTART_REQ;
    if (delegated && g_notify_mode) return ptPktRxProcessSubCtlParamNotifyReq(packet);
    return std::nullopt;
}

void ptPktCmnSetParamTAReqNotifyMode(bool on) { g_notify_mode = on; }

bool ptPktCmnGetParamTAReqNotifyMode() { return g_notify_mode; }

void ptPktCmnSetParamSessionID(uint16_t id) {
    g_session.update([&](Session& session) { session.id = id; });
}

uint16_t ptPktCmnGetParamSessionID() { return g_session.load().id; }

void ptPktCmnSetParamDstHdrValue(const ParamNode& partner) {
    g_session.update([&](Session& session) { session.partner = partner; });
}

ParamNode ptPktCmnGetParamDstHdrValue() { return g_session.load().partner; }

uint16_t ptPktCmnGetParamCurSessionSeqNum() { return g_session_counter.load(); }

uint16_t ptPktCmnGetParamNextSessionSeqNum() {
    return g_session_counter.update([](uint16_t& counter) { return counter = counter % kLastSessionId + 1; });
}

void ptPktCmnInstallParamNewSessionID() { ptPktCmnSetParamSessionID(ptPktCmnGetParamNextSessionSeqNum()); }

ParamPayload ptPktCmnMakeParamPresenceMsg(bool mode, bool request) {
    return ptPktCmnMakeParamGeneralMsg(request ? PT_PARAM_PRESENCE_REQ : PT_PARAM_PRESENCE_REP, 0,
                                       ptPktCmnGetParamDstHdrValue(), mode);
}

ParamPayload ptPktCmnMakeParamSessionStartMsg(bool mode, bool request) {
    return to_partner(request ? PT_PARAM_SESSION_START_REQ : PT_PARAM_SESSION_START_REP, mode);
}

ParamPayload ptPktCmnMakeParamSessionEndMsg(bool mode, bool request) {
    return to_partner(request ? PT_PARAM_SESSION_END_REQ : PT_PARAM_SESSION_END_REP, mode);
}

ParamPayload ptPktCmnMakeParamCommonValueSetMsg(bool mode, bool request) {
    return to_partner(request ? PT_PARAM_VALUE_SET_REQ : PT_PARAM_VALUE_SET_REP, mode);
}

ParamPayload ptPktCmnMakeParamCommonValueGetMsg(bool mode, bool request) {
    return to_partner(request ? PT_PARAM_VALUE_GET_REQ : PT_PARAM_VALUE_GET_REP, mode);
}

ParamPayload ptPktCmnMakeParamRestartMsg(bool mode, bool request) {
    return to_partner(request ? PT_PARAM_RESTART_REQ : PT_PARAM_RESTART_REP, mode);
}

}  // namespace gw::syslink
