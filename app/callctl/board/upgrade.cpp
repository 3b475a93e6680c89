#include "app/callctl/board/upgrade.h"

#include "app/callctl/board/next_boot.h"
#include "app/callctl/hooks.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/polling.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/ut/threads.h"
#include "app/core/watchdog.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kMethodTftp = 1;
constexpr uint8_t kMethodFtp = 2;

// Going on without the name would fetch an older one, or the default image.
bool store_file_name(IeList ies) {
    const std::string_view text = core::as_text(SearchIE(ies, GWS_IE_UPGR_FILENAME).value_or(Bytes{}));
    const std::string_view name = text.substr(0, text.find('\0'));
    if (name.empty()) {
        core::config_set("UPGR_FILENAME", "");
        return true;
    }
    return core::ConfigSetParam("UPGR_FILENAME", name) == core::ConfigStatus::kDone;
}

void store_server_and_method(IeList ies) {
    const auto server = ies.address(GWS_IE_UPGR_SERVER);
    core::config_set("UPGR_SERV", server ? address_text(*server) : "");

    const auto method = ies.u8(GWS_IE_UPGR_METHOD);
    if (!method) return;
    const bool tftp = *method == kMethodTftp;
    core::config_set("UPGR_METHOD", tftp ? "TFTP" : "FTP");
    core::config_set("UPGR_MODE", ies.u8(GWS_IE_UPGR_MODE) != 1 ? "" : tftp ? "FIXED" : "PASV");
}

}  // namespace

void Cmd_Upgrade(IeList ies) {
    if (!store_file_name(ies)) {
        core::mt_printf("Cmd_Upgrade : the file name cannot be stored\r\n");
        return;
    }
    store_server_and_method(ies);
    core::config_set("UPGRADE", "YES");
    set_korb_reset_count(0);
    commit_between_pulses();

    const bool was_watching = set_poll_watch(false);
    L1_DisableAllISACInterrupts();
    core::WatchdogDisable();
    if (ies.u8(GWS_IE_UPGR_METHOD) == kMethodFtp ? FTPClientStart() : core::start_thread(_RomDownFromKorp)) return;

    core::WatchdogEnable();
    L1_EnableAllISACInterrupts();
    set_poll_watch(was_watching);
}

}  // namespace gw::callctl
