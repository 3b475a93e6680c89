// The upgrade over FTP. Once it has begun, it ends in a restart whatever comes of it.
#include "app/callctl/hooks.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/ethernet_driver.h"
#include "app/core/text.h"
#include "app/core/ut/threads.h"
#include "app/core/watchdog.h"
#include "app/isdn/l1l2/transceiver.h"
#include "app/web/ftpcli/dialogue.h"
#include "app/web/upgrade/download.h"
#include "app/web/upgrade/order.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr size_t kStackSize = 512 << 10;
constexpr int kAttempts = 3;
constexpr auto kAttemptPause = 60s;

bool try_to_upgrade() {
    const bool passive = core::config_equals("UPGR_MODE", "PASV");
    if (!passive) mt_printf("_RomdDownFromKorp start \r\n");
    const auto named = ordered_server("PASV");
    const uint32_t server = core::ipv4_inet_atoh(named ? *named : default_server()).value_or(0);

    for (int attempts = 0; attempts < kAttempts; ++attempts) {
        const InstallResult result = upgrade_from_ftp_server(server, passive);
        if (result != InstallResult::kFailed) return result == InstallResult::kInstalled;
        platform::sleep(kAttemptPause);
    }
    return false;
}

void _FtpClientThread() {
    core::setthreadname("_FtpClientThread");
    mt_printf("FTP Clinet Task Start\r\n");

    const DownloadClaim claim;
    if (!claim) {
        // The watchdog comes back with the end of that download.
        mt_printf("Downloader is Working\r\n");
        isdn::L1_EnableAllISACInterrupts();
        core::delthreadname();
        return;
    }

    const bool installed = try_to_upgrade();
    if (installed) mt_printf("FTP Upgrade Complete and Reset \r\n");
    core::WatchdogEnable();
    core::reset_gw(installed ? "FTP Upgrade Complete and Reset" : "reboot when upgrade fails");
}

}  // namespace
}  // namespace gw::web

bool gw::callctl::FTPClientStart() {
    if (!core::start_thread(web::_FtpClientThread, web::kStackSize)) return false;
    core::mt_printf("FTP Client Create!\r\n");
    return true;
}
