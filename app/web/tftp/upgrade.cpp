#include "app/web/tftp/upgrade.h"

#include <algorithm>
#include <cstdio>

#include "app/callctl/hooks.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"
#include "app/isdn/l1l2/transceiver.h"
#include "app/web/tftp/client.h"
#include "app/web/upgrade/download.h"
#include "app/web/upgrade/order.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr int kAttempts = 10;
constexpr auto kAttemptPause = 30s;
constexpr uint16_t kErrorDiskFull = 3;

std::string local_name(const std::string& code) {
    std::string name = core::format("QV%s____,rom", code.c_str());
    std::replace_if(
        name.begin(), name.end(), [](char letter) { return letter == '/' || letter == '\\'; }, '_');
    return name;
}

InstallResult download_image(uint32_t server, const std::string& code, bool with_crc) {
    auto download = _DownloadInitialize(local_name(code));
    if (!download) return InstallResult::kFailed;

    auto transfer = TftpOpen(server, code);
    if (!transfer) {
        mt_printf("Error opening TFTP connection\r\n");
        return InstallResult::kFailed;
    }

    std::array<uint8_t, 2048> block{};
    const auto read = with_crc ? TftpReadWithCRC : TftpRead;
    while (const size_t length = read(*transfer, block)) {
        if (_DownloadProcessChunk(*download, Bytes{block}.first(length), true)) continue;
        TftpAbort(*transfer, kErrorDiskFull);
        return InstallResult::kFailed;
    }

    // A file that was cut short fails the installer's checks.
    const InstallResult result = _DownloadTerminate(std::move(download));
    if (result == InstallResult::kInstalled && with_crc) TftpUpgradeOK(*transfer);
    TftpClose(*transfer);
    return result;
}

struct Source {
    std::string server;
    std::string file;
};

Source ordered_source() {
    if (auto server = ordered_server("FIXED")) {
        return {*server, core::ConfigGetParam("UPGR_FILENAME").value_or(core::FTP_ROM_FILENAME)};
    }
    if (!core::config_equals("UPGR_MODE", "FIXED")) mt_printf(">>> Start : _RomdDownFromKorp \r\n");
    return {default_server(), core::FTP_ROM_FILENAME};
}

// Between two attempts, and after the last, the board serves its lines. The watchdog comes back with the end of the
// download, be it this one or the one that was in its way.
InstallResult attempt(const Source& source) {
    isdn::L1_DisableAllISACInterrupts();
    std::printf("TFTP: call _DownloadImageToFlashWithCRC... \n");
    const auto result = _DownloadImageToFlashWithCRC(core::ipv4_inet_atoh(source.server).value_or(0), source.file);
    std::printf("TFTP: _DownloadImageToFlashWithCRC=%d \n", raw(result));
    if (result != InstallResult::kInstalled) isdn::L1_EnableAllISACInterrupts();
    return result;
}

[[noreturn]] void restart_with_new_image(const Source& source) {
    clear_upgrade_order();
    mt_printf(" Download complete!! %s \r\n", source.server.c_str());
    platform::sleep(1s);
    core::WatchdogEnable();
    core::reset_gw("Download complete!!");
}

void upgrade_by_tftp() {
    const Source source = ordered_source();
    mt_printf("from [KORP Address is %s] start!! \r\n", source.server.c_str());
    for (int attempts = 0; attempts < kAttempts; ++attempts) {
        const InstallResult result = attempt(source);
        if (result == InstallResult::kInstalled) restart_with_new_image(source);
        if (result == InstallResult::kWrongBoardIssue) {
            mt_printf("TFTP: Invalid revision error! \n");
            return;
        }
        platform::sleep(kAttemptPause);
    }
}

}  // namespace

InstallResult _DownloadImageToFlashWithCRC(uint32_t server, const std::string& code) {
    return download_image(server, code, true);
}

InstallResult _TftpDownloadImageToFlash(uint32_t server, const std::string& code) {
    return download_image(server, code, false);
}

}  // namespace gw::web

void gw::callctl::_RomDownFromKorp() { web::upgrade_by_tftp(); }
