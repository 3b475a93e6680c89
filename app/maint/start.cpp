// The console's side of the hooks that the core and call control declare.
#include "app/callctl/hooks.h"
#include "app/core/hooks.h"
#include "app/core/ut/threads.h"
#include "app/maint/cabinet/monitor.h"
#include "app/maint/commands/ip_dialog.h"
#include "app/maint/commands/memory.h"
#include "app/maint/commands/network.h"
#include "app/maint/lines/monitor.h"
#include "app/maint/shell/login.h"

namespace gw::core {
namespace {

constexpr size_t kTaskStack = 32 << 10;
constexpr size_t kCabinetStack = 8 << 10;

}  // namespace

void uart_IPCFG_Initialize() { maint::uart_IPCFG_Initialize(); }

void LMON_Initialize() {
    static auto& monitor = *new maint::LineMonitor;  // its thread never ends
    start_thread([] { maint::LMON_Task(monitor); }, kTaskStack);
}

void MNT_Initialize() {
    maint::open_cabinet_control();
    start_thread(maint::PsuMon_Task, kCabinetStack);
    start_thread(maint::Maint_Task, kTaskStack);
}

void BULS_Initialize() { maint::map_memory_windows(); }

bool mnt_IsLogState() { return maint::login_is_running(); }

}  // namespace gw::core

namespace gw::callctl {

void mnt_SendPsuCtrl(Bytes control) { maint::mnt_SendPsuCtrl(control); }

void uart_NRDisplay() { maint::uart_NRDisplay(); }

}  // namespace gw::callctl
