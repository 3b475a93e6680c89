#include "app/core/password.h"

#include <sodium.h>

namespace gw::core {

std::optional<std::string> hash_password(std::string_view password) {
    constexpr unsigned kPasses = 3;
    constexpr size_t kMemory = 2 << 20;

    const std::string text{password};
    char record[crypto_pwhash_argon2id_STRBYTES];
    if (sodium_init() < 0 || crypto_pwhash_argon2id_str(record, text.c_str(), text.size(), kPasses, kMemory) != 0) {
        return std::nullopt;
    }
    return record;
}

bool password_matches(const std::string& record, std::string_view password) {
    const std::string text{password};
    return sodium_init() >= 0 && crypto_pwhash_argon2id_str_verify(record.c_str(), text.c_str(), text.size()) == 0;
}

}  // namespace gw::core
