// Storing the board's network settings, in the configuration and in the boot environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gw::maint {

enum class RegistrationMode : uint8_t { kLocal, kLocalRemote, kRemote };

struct NetworkSettings {
    std::optional<RegistrationMode> mode;  // none: it stays
    bool dhcp = false;
    std::string address;  // these three without DHCP only
    std::string gateway;
    std::string netmask;
    std::string korb;      // empty: it stays
    std::string vlan_tag;  // empty: no tag
    std::string priority_tag;
};

// None when the two keys name no mode.
[[nodiscard]] std::optional<RegistrationMode> stored_registration_mode();

// The address in network order. None for a text that is not dotted decimal, and for 255.255.255.255.
[[nodiscard]] std::optional<uint32_t> uart_check_ipaddr(std::string_view text);

[[noreturn]] void uart_IPCFG_SaveReset(const NetworkSettings& settings);

// Gives the boot environment the factory's addresses, erases the whole configuration and restarts.
[[noreturn]] void set_default_and_display();

}  // namespace gw::maint
