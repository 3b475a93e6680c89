#include "app/callctl/registration/status.h"

#include <arpa/inet.h>

#include <string_view>

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/voice/relay_path.h"
#include "app/core/addressing.h"
#include "app/core/console/print.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kUserSideBoard = 0x76;
constexpr uint8_t kNetworkSideBoard = 0x2C;

// As the KORB knows this release.
constexpr std::string_view kSoftwareVersion = "60Ro";
constexpr std::string_view kBuildDate = "(11/NOV/13)";

constexpr size_t kPortRecordSize = 5;

void write_ports(IeWriter& ies, uint8_t id, Flow flow) {
    std::array<uint8_t, kPortRecordSize * core::kMaxChannels> buffer;
    ByteWriter records{buffer};
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        records.u8(port + 1);
        for (const Leg leg : kLegs) records.be16(csp_getRelayPort_Remote(port, flow, leg));
    }
    ies.bytes(id, records.written());
}

}  // namespace

std::array<std::array<std::atomic<uint16_t>, 2>, core::kMaxChannels> g_wLocalRTPPort;

uint8_t board_type() { return COM_IS_T_Interface(0) ? kUserSideBoard : kNetworkSideBoard; }

void Status_GWLNK_Msg() {
    core::mt_printf("Status_GWLNK_Msg \r\n");
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        for (const Leg leg : kLegs) {
            g_wLocalRTPPort[port][index_of(leg)] = htons(csp_getRelayPort_Remote(port, Flow::kRtp, leg));
        }
    }

    IeWriter ies;
    ies.u8(GWS_IE_BOARD_TYPE, board_type());
    write_ports(ies, GWS_IE_RTP_PORT, Flow::kRtp);
    write_ports(ies, GWS_IE_RTCP_PORT, Flow::kRtcp);
    ies.bytes(GWS_IE_MAC_ADDR, core::g_oMacAddress.load())
        .address(GWS_IE_IP_ADDR, core::g_dwLocalIpAddr)
        .be16(GWS_IE_UDP_PORT, kKorbUdpPort)
        .u8(GWS_IE_PORT_NUM, core::kMaxChannels)  // on the small board too; the registration has told its size
        .bytes(GWS_IE_SW_VERSION, text_bytes(kSoftwareVersion))
        .bytes(GWS_IE_BUILD_DATE, text_bytes(kBuildDate))
        .u8(GWS_IE_MAX_PORT_NUM, core::kMaxChannels)
        .bytes(GWS_IE_EXTENSION, IeWriter{}.u8(GWS_SUB_IE_STATUS_FLAG, 1).body());
    send_event(0, GWS_EVT_STATUS, ies.body());
}

}  // namespace gw::callctl
