#include "app/gwmain/link_service.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include "app/callctl/board/diffserv.h"
#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/multicast.h"
#include "app/callctl/registration/nat.h"
#include "app/callctl/registration/polling.h"
#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/dspctl/hooks.h"
#include "app/syslink/nat_client.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack.h"

namespace gw::gwmain {
namespace {

using callctl::log_always;

// The link may have failed for a bad netmask or gateway.
void assume_class_c_network() {
    const uint32_t netmask = htonl(ipv4(255, 255, 255, 0));
    core::g_dwRouterIpAddr = (core::g_dwLocalIpAddr & netmask) | htonl(1);
    core::g_dwLocalNetMask = netmask;
}

}  // namespace

void CreateSvcThread() {
    const bool remote = callctl::g_bRemoteMode;
    if (syslink::ptKTSProtInitialize(remote ? syslink::PT_INIT_FLAG_STUN : 0) != 0) {
        log_always("%sptKTSProtInitialize Fail\r\n", remote ? "remote " : "");
    }

    callctl::LinkQueues& queues = callctl::g_atAppMainMsgQIDs;
    queues.commands = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_APP_MAIN, syslink::PT_MSGQ_MODE_RCV_NB);
    log_always("g_atAppMainMsgQIDs[PT_MSGQ_OBJ_APP_MAIN] : %d\r\n", queues.commands.load());
    if (queues.commands < 0 && !callctl::g_bDhcpMode) {
        assume_class_c_network();
        log_always("ptKTSProtInitialize Fail >>>>>>>>>>>>&&&&&&&&&&\r\n");
        return;
    }

    queues.events = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_SND);
    log_always("g_atAppMainMsgQIDs[PT_MSGQ_OBJ_PROT_TX] : %d\r\n", queues.events.load());
    if (queues.events < 0) log_always("ptKTSProtInitialize Fail [PT_MSGQ_OBJ_PROT_TX]>>>>>>>>>>>>&&&&&&&&&&\r\n");

    syslink::ptPktTxSetIPToSValue(callctl::g_ucRtpDSCPParam);
    if (callctl::link_queues_open()) {
        callctl::start_nat_test();
    } else if (syslink::ptPktCmnCheckSTUNEnabled()) {
        callctl::log_missing_link_queues();
    }

    callctl::g_siMCSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    log_always("g_siMCSocket : %d\r\n", callctl::g_siMCSocket);
}

}  // namespace gw::gwmain

// A cable that is back may lead to another switch port: the LAN and the KORB both hear from the board at once.
void gw::dspctl::Check_Link_Staus(uint8_t link) {
    core::g_LinkStatus = link;
    if (link != 0 && !core::g_oMainExit) {
        callctl::Multicast_Membership_Drop_Add(0);
        callctl::Polling_Ack(0);
    }
    callctl::log_always("MDIO_AUTODETECT >>>\r\n");
    callctl::log_always("LinkStatus = %d\r\n", link);
}
