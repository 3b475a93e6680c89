#include "app/maint/passwords.h"

#include <algorithm>

#include "app/core/password.h"
#include "app/core/settings.h"

namespace gw::maint {
namespace {

struct Password {
    Door door;
    std::string_view setting;
};

constexpr Password kPasswords[] = {
    {Door::kConsole, "console_password"},         {Door::kRemote, "remote_password_1"},
    {Door::kRemote, "remote_password_2"},         {Door::kSupervisor, "supervisor_password_1"},
    {Door::kSupervisor, "supervisor_password_2"},
};

}  // namespace

bool password_opens(Door door, ParArgs& typed) {
    const auto matches = [&](const Password& password) {
        if (password.door != door) return false;
        const auto hash = core::setting(password.setting);
        return hash && core::password_matches(*hash, typed[0]);
    };
    const bool opens = typed.argc() != 0 && std::any_of(std::begin(kPasswords), std::end(kPasswords), matches);
    typed.wipe();
    return opens;
}

}  // namespace gw::maint
