/*
 * Carries out network management's commands on ports: it reports their states, blocks or unblocks
 * them, and releases calls by force. Cmd_Line_Control() reads the item number and either sends the
 * status event or passes the command on to NMS_LineControl(). Block states live in g_oBlkChannel,
 * which the tear-down of a call also changes, so blocking takes the call lock.
 */
#include "app/callctl/nms/line_control.h"

#include <algorithm>
#include <string>

#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/log.h"
#include "app/callctl/voice/channel.h"
#include "app/core/text.h"

namespace gw::callctl {
namespace {

enum class ControlItem : uint8_t {
    kLineStatus = 1,
    kUnblock = 2,
    kBlock = 3,
    kUnblockAll = 4,
    kBlockAll = 5,
    kForcedRelease = 6,
    kResetGateway = 7,
};

enum class PortState : uint8_t { kIdle = 0, kBusy = 1, kBlocked = 2 };

constexpr uint32_t kAllPorts = 0xFFFFFFFF;

// A connection outranks a block: a port whose block waits for the end of its call is reported as
// busy. Without a connection, kRequested is reported as blocked, just like kBlocked.
PortState state_of(Port port) {
    if (has_connection(port)) return PortState::kBusy;
    return g_oBlkChannel[port] == BlockState::kFree ? PortState::kIdle : PortState::kBlocked;
}

void Send_Line_Status() {
    std::array<uint8_t, core::kMaxChannels> states{};
    std::string blocks_text;
    std::string states_text;
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        states[port] = raw(state_of(port));
        blocks_text += core::format("%d ", raw(g_oBlkChannel[port].load()));
        states_text += core::format("%d ", states[port]);
    }
    log_trace("g_oBlkChannel : %s\r\n", blocks_text.c_str());
    log_trace("ChannelStatus : %s\r\n", states_text.c_str());

    IeWriter ies;
    ies.u8(NMS_IE_CTRL_ITEM, raw(ControlItem::kLineStatus))
        .be32(NMS_IE_CTRL_PORT, kAllPorts)
        .u8(NMS_IE_CTRL_RESULT, 1)
        .bytes(NMS_IE_CTRL_STATES, Bytes{states}.first(core::MAX_DEV_NO));
    send_event(0, NMS_EVT_LINE_STATUS, ies.body());
}

void set_blocked(Port port, bool blocked) {
    // Keeps a tear-down on another thread from slipping between the test and the request.
    const auto lock = lock_calls();
    // Blocking a port in use leaves its call alone and only records the request. Unblocking frees
    // the port at once and so also withdraws a request that is still waiting.
    g_oBlkChannel[port] = !blocked               ? BlockState::kFree
                          : has_connection(port) ? BlockState::kRequested
                                                 : BlockState::kBlocked;
}

void forcedCallRelease(Port port) {
    log_trace("forcedCallRelease port(%d)\r\n", port);
    ISDN_ForcedCallRelease(port);
    // Tested after the ISDN release, so that the channel is destroyed only if the port still has
    // its connection then.
    if (has_connection(port)) Dctl_Destroy_Channel(port);
}

void NMS_LineControl(ControlItem item, IeList ies) {
    switch (item) {
        case ControlItem::kUnblock:
        case ControlItem::kBlock:
            for (const Port port : listed_ports(ies, NMS_IE_CTRL_PORT)) {
                log_trace("blk/ublk port(%d) BlkUblk(%d)\r\n", port, raw(item));
                set_blocked(port, item == ControlItem::kBlock);
            }
            break;
        case ControlItem::kUnblockAll:
        case ControlItem::kBlockAll:
            for (Port port = 0; port < core::MAX_DEV_NO; ++port) set_blocked(port, item == ControlItem::kBlockAll);
            break;
        case ControlItem::kForcedRelease:
            for (const Port port : listed_ports(ies, NMS_IE_CTRL_PORT)) forcedCallRelease(port);
            break;
        case ControlItem::kResetGateway: break;  // this board restarts only on the KORB's restart command
        // Any byte can arrive as an item, so numbers without an enumerator end up here.
        default: log_trace("Unassigned Ctrl Item (%d)\r\n", raw(item)); break;
    }
}

}  // namespace

// Starts out zeroed, which is kFree for every port.
std::array<std::atomic<BlockState>, core::kMaxChannels> g_oBlkChannel;

// Returns a view into the IE's own bytes, valid only as long as the message. A missing IE gives an
// empty list, so a command for listed ports then does nothing. If there were 8 ports, the list 0,
// 3, 9, 2 would give 0 and 3.
Bytes listed_ports(IeList ies, uint8_t id) {
    const Bytes list = SearchIE(ies, id).value_or(Bytes{});
    return {list.begin(), std::find_if(list.begin(), list.end(), [](Port port) { return port >= core::MAX_DEV_NO; })};
}

void Cmd_Line_Control(IeList ies) {
    const auto number = ies.u8(NMS_IE_CTRL_ITEM);
    if (!number) {
        log_trace("Cmd_Line_Control :: ie(0x01 => NMS_IE_CTRL_ITEM) search fail\r\n");
        return;
    }

    if (ControlItem{*number} == ControlItem::kLineStatus) {
        Send_Line_Status();
    } else {
        NMS_LineControl(ControlItem{*number}, ies);
    }
}

}  // namespace gw::callctl
