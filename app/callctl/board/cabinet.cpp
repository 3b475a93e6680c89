#include "app/callctl/board/cabinet.h"

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/gwlnk/sender.h"

namespace gw::callctl {
namespace {

constexpr size_t kMaxStatusText = 252;

}  // namespace

std::atomic<bool> g_CabinetCheck;

bool Send_CabinetCheck_Msg(std::string_view text) {
    if (!g_CabinetCheck) return false;

    IeWriter status;
    status.bytes(GWS_SUB_IE_CABINET_STATUS, text_bytes(text.substr(0, kMaxStatusText)));
    send_event(0, GWS_EVT_CABINET_CHECK, IeWriter{}.bytes(GWS_IE_EXTENSION, status.body()).body());
    return true;
}

}  // namespace gw::callctl
