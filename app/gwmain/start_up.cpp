// The start-up sequence. Its order matters, and the watchdog gets an edge between the long steps.
#include "app/gwmain/start_up.h"

#include <cstdio>

#include "app/callctl/board/start.h"
#include "app/callctl/voice/start.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/console/init_task.h"
#include "app/core/ethernet_driver.h"
#include "app/core/fault_log.h"
#include "app/core/net/phy.h"
#include "app/core/settings.h"
#include "app/core/trace_switches.h"
#include "app/core/watchdog.h"
#include "app/gwmain/link_service.h"
#include "app/gwmain/main_loop.h"
#include "app/isdn/l1l2/stack.h"
#include "app/lldp/agent.h"
#include "app/web/http/server.h"
#include "platform/priority.h"

namespace gw::gwmain {
namespace {

constexpr int kNiceValue = 20;
constexpr int kFaultRecordsKept = 20;

void lower_priority() {
    std::printf("Current Priority is %d\r\n", platform::priority());
    platform::set_priority(kNiceValue);
    std::printf("Changed Priority is %d\r\n", platform::priority());
}

void open_board() {
    core::OpenLedDevDriver();
    core::OpenGpioDevDriver();
    core::Board_SetGlobalVar();
    core::resizefaultlog(kFaultRecordsKept);
    core::identify_board();
    core::WatchdogPulse(true);
    core::read_board_issue();
    core::pulse_peripheral_reset();
    core::ISDM_InitDev();
}

void load_configuration() {
    core::load_settings();
    core::ConfigParamInit();
    core::WatchdogPulse(true);
    core::Mon_Init_TrFlag();
}

}  // namespace

void run() {
    core::g_oMainExit = true;
    core::setthreadname("main");
    lower_priority();
    std::puts("*** Start Main *** \r");

    open_board();
    load_configuration();

    const bool has_addresses = callctl::InitializeValue() == 0;
    callctl::Dctl_Init_Dev();
    core::WatchdogPulse(true);
    CreateSvcThread();
    isdn::ISDN_Initialization();
    core::UartInit();
    web::HttpWebserverStart();
    core::WatchdogPulse(true);
    lldp::LLDPService();
    core::WatchdogPulse(true);

    core::g_oMainExit = false;
    core::GW_CheckPHY();
    core::WatchdogPulse(true);
    if (!has_addresses) callctl::Err_InitializeValue();
    main_loop();
}

}  // namespace gw::gwmain
