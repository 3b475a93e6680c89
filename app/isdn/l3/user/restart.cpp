// Messages with the global call reference: the network's restart procedure (Q.931 5.5). The board never starts one.
#include "app/isdn/l3/error_answers.h"
#include "app/isdn/l3/korb_events.h"
#include "app/isdn/l3/trace.h"
#include "app/isdn/l3/transmission.h"
#include "app/isdn/l3/user/user_side.h"

namespace gw::isdn::l3 {
namespace {

using enum MessageType;

enum class RestartClass : uint8_t { kIndicatedChannels = 0, kSingleInterface = 6, kAllInterfaces = 7 };

constexpr uint8_t kRestartClassMask = 0x07;
constexpr uint8_t kExclusiveAndChannel = 0x0B;

std::array<uint8_t, 3> L3_MakeInfoRestartIndication(RestartClass restart_class) {
    return {raw(InfoElement::kRestartIndicator), 1, last_octet(raw(restart_class))};
}

void L3_RestartCall(Call& call) {
    if (!call.idle()) L3_SendMsgToMP(call, Failure::kCallLost);
    forget_call(call);
}

void restart_calls(uint8_t line, Channel channel) {
    for (Call& call : calls_of_line(line)) {
        if (channel == Channel::kAny || channel == call.channel()) L3_RestartCall(call);
    }
}

// Each Channel identification has an acknowledgement of its own. False when it is absent or names no channel.
bool restart_indicated(const Received& restart, std::optional<Bytes> channel_id) {
    if (!channel_id) return false;
    const Channel channel = channel_in(*channel_id);
    if (channel == Channel::kNone) {
        L3_Printf("{** Wrong Ch No --> %d **}\r\n", raw(channel));
        return false;
    }
    restart_calls(restart.line, channel);

    const std::array<uint8_t, 3> echo{raw(InfoElement::kChannelIdentification), 1,
                                      last_octet(channel_id->back() & kExclusiveAndChannel)};
    L3_SendGlobalL2Message(restart, RESTART_ACK,
                           join(echo, L3_MakeInfoRestartIndication(RestartClass::kIndicatedChannels)));
    return true;
}

void serve_restart(const Received& restart) {
    const auto indicator = L3_FindInfoElement(restart, InfoElement::kRestartIndicator);
    if (!indicator) return L3_Printf("{** Ri missing -->  **}\r\n");

    switch (const auto restart_class = static_cast<RestartClass>(indicator->back() & kRestartClassMask)) {
        case RestartClass::kIndicatedChannels: {
            const auto first = L3_FindInfoElement(restart, InfoElement::kChannelIdentification);
            if (first) L3_Printf("{ Restart Ch Rcv -> %d **}\r\n", raw(channel_in(*first)));
            if (restart_indicated(restart, first)) {
                restart_indicated(restart, L3_FindNextInfoElement(restart, InfoElement::kChannelIdentification));
            }
            return;
        }
        case RestartClass::kSingleInterface:
            L3_Printf("{ Restart Single Rcv   **}\r\n");
            restart_calls(restart.line, Channel::kAny);
            return L3_SendGlobalL2Message(restart, RESTART_ACK, L3_MakeInfoRestartIndication(restart_class));
        case RestartClass::kAllInterfaces:
            L3_Printf("{ Restart All Rcv ->  **}\r\n");
            restart_calls(restart.line, Channel::kAny);
            return L3_SendGlobalL2Message(restart, RESTART_ACK, L3_MakeInfoRestartIndication(restart_class));
        default: return L3_Printf("{ Restart Wrong Ri Rcv -> **}\r\n");
    }
}

}  // namespace

void L3_GlobalCall(const Received& message) {
    if (message.type == RESTART) {
        serve_restart(message);
    } else if (message.type != STATUS && message.type != RESTART_ACK) {
        send_status(L3_GetTmpControlBox(message), message, Cause::kInvalidCallReference);
    }
}

}  // namespace gw::isdn::l3
