// Events to the KORB. Any thread may send; an event that cannot be queued is lost.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>

#include "app/callctl/gwlnk/codes.h"
#include "app/callctl/gwlnk/message.h"
#include "app/callctl/port.h"
#include "app/core/board.h"

namespace gw::callctl {

inline constexpr uint16_t kKorbUdpPort = 5588;

// What the call-id set has assigned, and every event repeats.
extern std::array<std::atomic<CallId>, core::kMaxChannels> g_dwCallID;
extern std::atomic<uint8_t> g_oSlot;
extern std::atomic<uint16_t> g_wSlot;    // when not 0, GWS_IE_SLOT opens every body
extern std::atomic<bool> g_bCallIDSend;  // GWS_IE_CALL_ID_TAG closes every body

// Set once an event has been addressed to the KORB's MAC: the link then sends past the kernel's routing.
extern std::atomic<bool> g_bDirectSend;

// To a dotted address; a registration without one goes to the multicast group. 0 queued, -1 not.
int Send_GWLNK_Msg(CallId call_id, uint8_t code, Bytes body, const std::optional<std::string>& address);

// On the port's call id, to the KORB.
void send_event(Port port, uint8_t code, Bytes body = {});

// The same for the ISDN layers: a blocked circuit sends nothing.
void ISDB_SendEventToKORP(Port circuit, uint8_t code, Bytes body = {});

}  // namespace gw::callctl
