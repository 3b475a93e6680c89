#include "app/web/upgrade/order.h"

#include "app/core/config_store.h"
#include "app/core/settings.h"

namespace gw::web {

std::optional<std::string> ordered_server(std::string_view mode) {
    return core::config_equals("UPGR_MODE", mode) ? core::ConfigGetParam("UPGR_SERV") : std::nullopt;
}

std::string default_server() {
    if (auto korb = core::ConfigGetParam("KORPIPADDRESS")) return *korb;
    return core::setting("upgrade_server_fallback").value_or("");
}

void clear_upgrade_order() {
    core::config_set("UPGRADE", "NO");
    for (const char* key : {"UPGR_METHOD", "UPGR_MODE", "UPGR_SERV", "UPGR_FILENAME"}) core::config_set(key, "");
    core::config_commit();
}

}  // namespace gw::web
