#include "app/core/config_store.h"
#include "app/core/console/print.h"

namespace gw::core {
namespace {

struct DefaultKey {
    const char* name;
    const char* value;
    const char* notice = "";
};

constexpr DefaultKey kDefaults[] = {
    {"IF0DHCP", "FIXED", "IF0DHCP is not set ==> FIXED mode\r\n"},
    {"IPMODE", "LOCAL", "IPMODE is not set ==> Local Mode\r\n"},
    {"SETDIRECTSENDING", "YES"},
    {"KORPIPADDRESS", "10.10.10.2"},
    {"BTENABLE", "NO"},
    {"ISDMODE", "TE-MODE"},
};

}  // namespace

void _InitializeMiscConfigParams() {
    config_set("IF0ENABLED", "YES");

    bool any_missing = false;
    for (const DefaultKey& key : kDefaults) {
        if (ConfigGetParam(key.name)) continue;
        mt_putstring(key.notice);
        config_set(key.name, key.value);
        any_missing = true;
    }
    if (any_missing) config_commit();
}

uint8_t ISDN_ModeDetectFromConfigData() { return config_equals("ISDMODE", "TE-MODE") ? 0xFF : 0; }

}  // namespace gw::core
