#include "app/web/ports.h"

#include <mutex>
#include <string>

#include "app/core/config_store.h"
#include "app/core/text.h"

namespace gw::web {
namespace {

class PortSetting {
public:
    constexpr PortSetting(const char* key, uint16_t default_port) : key_(key), default_port_(default_port) {}

    uint16_t read() {
        const std::lock_guard lock{mutex_};
        if (port_ == 0) {
            const uint32_t stored = core::parse_number(core::ConfigGetParam(key_).value_or("")).value_or(0);
            port_ = stored >= 1 && stored <= UINT16_MAX ? static_cast<uint16_t>(stored) : default_port_;
        }
        return port_;
    }

    void write(uint16_t port) {
        {
            const std::lock_guard lock{mutex_};
            port_ = port == 0 ? default_port_ : port;
            core::config_set(key_, port == 0 ? "" : std::to_string(port));
        }
        core::config_commit();
    }

private:
    const char* key_;
    uint16_t default_port_;
    std::mutex mutex_;
    uint16_t port_ = 0;  // until it has been read
};

PortSetting http_port{"TCP_HTTP_PORT", 80};
PortSetting maintenance_port{"TCP_MAINT_PORT", 5003};

}  // namespace

uint16_t RdPsysHttpPort() { return http_port.read(); }
uint16_t RdPsysTcpMaintPort() { return maintenance_port.read(); }
void WrPsysHttpPort(uint16_t port) { http_port.write(port); }
void WrPsysTcpMaintPort(uint16_t port) { maintenance_port.write(port); }

}  // namespace gw::web
