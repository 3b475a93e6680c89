// Password hashes: Argon2id with about 2 MB, in a record short enough for the configuration store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::core {

// Neither keeps a copy of the password.
[[nodiscard]] std::optional<std::string> hash_password(std::string_view password);
[[nodiscard]] bool password_matches(const std::string& record, std::string_view password);

// Zeroes all the text's room, not only its characters, and empties it: for anything that held a password.
void wipe(std::string& text);

}  // namespace gw::core
