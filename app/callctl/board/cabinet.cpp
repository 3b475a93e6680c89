#include "app/callctl/board/cabinet.h"

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"

namespace gw::callctl {
namespace {

constexpr size_t kMaxStatusText = 252;

}  // namespace

std::atomic<bool> g_CabinetCheck;

void tell_cabinet_monitor(uint16_t number) {
    std::array<uint8_t, 4> buffer;
    ByteWriter control{buffer};
    control.u8(g_CabinetCheck ? 1 : 0);
    if (number != kNoCabinetNumber) control.u8(0).be16(number);
    mnt_SendPsuCtrl(control.written());
}

bool Send_CabinetCheck_Msg(std::string_view text) {
    if (!g_CabinetCheck) return false;

    IeWriter status;
    status.bytes(GWS_SUB_IE_CABINET_STATUS, text_bytes(text.substr(0, kMaxStatusText)));
    send_event(0, GWS_EVT_CABINET_CHECK, IeWriter{}.bytes(GWS_IE_EXTENSION, status.body()).body());
    return true;
}

}  // namespace gw::callctl
