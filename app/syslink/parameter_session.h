// The parameter protocol's board side: a managing node finds the board and holds one session with it at a time. The
// board has no values to set or give. Any thread may use the session; the receive thread answers.
#pragma once

#include "app/syslink/delivery.h"
#include "app/syslink/parameter_messages.h"

namespace gw::syslink {

void ptPktCmnInitParamVars();

// Answers a request.
void ptPktRxProcessSubCtlParamMsg(const ReceivedPacket& packet);

// What the application gets in place of that: replies addressed to this board and, in notify mode, value and restart
// requests.
[[nodiscard]] std::optional<Delivery> parameter_notice(const ReceivedPacket& packet);
void ptPktCmnSetParamTAReqNotifyMode(bool on);
[[nodiscard]] bool ptPktCmnGetParamTAReqNotifyMode();

// The session: id 0 and a partner of zeros while none is open.
void ptPktCmnSetParamSessionID(uint16_t id);
[[nodiscard]] uint16_t ptPktCmnGetParamSessionID();
void ptPktCmnSetParamDstHdrValue(const ParamNode& partner);
[[nodiscard]] ParamNode ptPktCmnGetParamDstHdrValue();

// For a session that this board opens: ids run from 1 to 65520.
[[nodiscard]] uint16_t ptPktCmnGetParamCurSessionSeqNum();
uint16_t ptPktCmnGetParamNextSessionSeqNum();
void ptPktCmnInstallParamNewSessionID();

// A request or a reply to the session's partner; `mode` as for ptPktCmnMakeParamGeneralMsg.
[[nodiscard]] ParamPayload ptPktCmnMakeParamPresenceMsg(bool mode, bool request);
[[nodiscard]] ParamPayload ptPktCmnMakeParamSessionStartMsg(bool mode, bool request);
[[nodiscard]] ParamPayload ptPktCmnMakeParamSessionEndMsg(bool mode, bool request);
[[nodiscard]] ParamPayload ptPktCmnMakeParamCommonValueSetMsg(bool mode, bool request);
[[nodiscard]] ParamPayload ptPktCmnMakeParamCommonValueGetMsg(bool mode, bool request);
[[nodiscard]] ParamPayload ptPktCmnMakeParamRestartMsg(bool mode, bool request);

}  // namespace gw::syslink
