// Who may see the web pages: anyone while there is no password, else the one IPv4 address that has last given it.
//
// Addresses are in host order. Only the web server's thread calls the functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace gw::web {

// The configuration key of the password's record. No page shows it and no form field sets it.
inline constexpr std::string_view kPasswordKey = "$PWVAL";

// Set while the pages need the password. The console's clearpw clears it.
inline std::atomic<bool> g_bAuthenticationOn{false};

// Each acceptance prolongs the login.
[[nodiscard]] bool _HttpCheckAuthentication(uint32_t peer);

void log_in(uint32_t peer);

// Does nothing for a peer that is not the one logged in.
void log_out(uint32_t peer);
void drop_login();
void drop_expired_login();

// A form field's value as it may be printed.
[[nodiscard]] const char* printable_value(std::string_view field_name, const char* value);

}  // namespace gw::web
