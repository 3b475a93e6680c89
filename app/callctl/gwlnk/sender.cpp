#include "app/callctl/gwlnk/sender.h"

#include <arpa/inet.h>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/registration/korb.h"
#include "app/core/addressing.h"
#include "app/core/console/print.h"
#include "app/core/trace_switches.h"
#include "app/syslink/address_info.h"
#include "app/syslink/hooks.h"

namespace gw::callctl {
namespace {

using MessageBuffer = std::array<uint8_t, kGwlnkMaxSize>;

// Empty when the body is too long.
Bytes build_message(MessageBuffer& buffer, CallId call_id, uint8_t code, Bytes body) {
    MessageBuffer full_body;
    ByteWriter ies{full_body};
    if (const uint16_t slot = g_wSlot) ies.u8(GWS_IE_SLOT).u8(sizeof slot).be16(slot);
    ies.bytes(body);
    if (g_bCallIDSend) ies.u8(GWS_IE_CALL_ID_TAG).u8(sizeof call_id).le32(call_id);

    ByteWriter message{buffer};
    write_gwlnk(message, {call_id, g_oSlot, code, ies.written()});
    return ies.ok() && message.ok() ? message.written() : Bytes{};
}

// What goes to the gateway is always left to the kernel.
syslink::PtAddrInfo MakeAddInfo_M(const std::string& address_text, uint16_t port) {
    const uint32_t address = parse_address(address_text);
    const syslink::Endpoint destination{ntohl(address), port};
    if (!korb_assigns_addresses() || g_szKORPMacAddr.load().empty() || address == core::g_dwRouterIpAddr) {
        return syslink::PtAddrInfo{destination};
    }
    g_bDirectSend = true;
    return syslink::PtAddrInfo{destination, g_oKORPMacAddr.load()};
}

int post(Bytes message, uint8_t code, const std::optional<std::string>& address) {
    const syslink::PtMsgQHandle queue = g_atAppMainMsgQIDs.events;
    if (code == GWS_EVT_REGISTRATION && !address) {
        return syslink::ptMsgQSendMPPPEvtMC(queue, syslink::PT_MSGQ_OBJ_APP_MAIN, message);
    }
    return syslink::ptMsgQSendType3Msg(queue, syslink::PT_MSGQ_OBJ_APP_MAIN, syslink::PtMessage::MPPPEvt,
                                       syslink::PT_SUBMSG_TX_UC,
                                       MakeAddInfo_M(address.value_or(""), kKorbUdpPort).bytes(), message);
}

void trace(Bytes message, uint8_t code, size_t length, const std::string& address) {
    const bool dumped = code != GWS_BCH_DATA;
    core::mt_printf("%s[%d] Send_GWLNK_Msg : Evt=%02x, DataLen=%d, Ip=%s\r\n", dumped ? "\r\n" : "",
                    static_cast<int>(core::TimeCountInterval), code, static_cast<int>(length), address.c_str());
    if (dumped) print_gwlnk(message);
}

}  // namespace

std::array<std::atomic<CallId>, core::kMaxChannels> g_dwCallID;
std::atomic<uint8_t> g_oSlot;
std::atomic<uint16_t> g_wSlot;
std::atomic<bool> g_bCallIDSend;
std::atomic<bool> g_bDirectSend;

int Send_GWLNK_Msg(CallId call_id, uint8_t code, Bytes body, const std::optional<std::string>& address) {
    MessageBuffer buffer;
    const Bytes message = build_message(buffer, call_id, code, body);
    if (message.empty()) return -1;

    const int result = post(message, code, address);
    if (core::tr_bt_Flag) trace(message, code, body.size(), address.value_or(""));
    return result;
}

void send_event(Port port, uint8_t code, Bytes body) {
    Send_GWLNK_Msg(g_dwCallID[port], code, body, g_szKORPIpAddr.load());
}

void ISDB_SendEventToKORP(Port circuit, uint8_t code, Bytes body) {
    if (circuit < core::kMaxChannels && g_oBlkChannel[circuit] != BlockState::kBlocked) send_event(circuit, code, body);
}

}  // namespace gw::callctl

std::optional<gw::MacAddress> gw::syslink::GetKorb_MacSearch(uint32_t destination) {
    if (!callctl::g_bDirectSend || htonl(destination) != callctl::parse_address(callctl::g_szKORPIpAddr.load())) {
        return std::nullopt;
    }
    return callctl::g_oKORPMacAddr.load();
}
