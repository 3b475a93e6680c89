#include "app/web/authentication.h"

#include "app/core/console/print.h"
#include "app/core/text.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

constexpr std::chrono::seconds kLoginLifetime{300};
constexpr uint32_t kNobody = 0;

uint32_t g_dwAuthenticatedNode = kNobody;
platform::Duration g_dwAuthenticationExpirationTime;

void prolong_login() { g_dwAuthenticationExpirationTime = platform::monotonic() + kLoginLifetime; }

}  // namespace

bool _HttpCheckAuthentication(uint32_t peer) {
    if (!g_bAuthenticationOn) return true;
    drop_expired_login();
    if (peer == kNobody || peer != g_dwAuthenticatedNode) return false;
    prolong_login();
    return true;
}

void log_in(uint32_t peer) {
    g_dwAuthenticatedNode = peer;
    prolong_login();
    core::mt_printf("Http authenticated node %s\r\n", core::ipv4_inet_htoa(peer).c_str());
}

void log_out(uint32_t peer) {
    if (peer == g_dwAuthenticatedNode) drop_login();
}

void drop_login() { g_dwAuthenticatedNode = kNobody; }

void drop_expired_login() {
    if (!g_bAuthenticationOn || g_dwAuthenticatedNode == kNobody) return;
    if (platform::monotonic() <= g_dwAuthenticationExpirationTime) return;
    core::mt_printf("Authentication period timeout. Peer no longer authenticated.\r\n");
    drop_login();
}

const char* printable_value(std::string_view field_name, const char* value) {
    return field_name == ".PASSWORD" || field_name == "NEWPASSWORD" || field_name == kPasswordKey ? "***" : value;
}

}  // namespace gw::web
