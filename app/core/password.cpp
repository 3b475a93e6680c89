#include "app/core/password.h"

#include <sodium.h>

namespace gw::core {

std::optional<std::string> hash_password(std::string_view password) {
    constexpr unsigned kPasses = 3;
    constexpr size_t kMemory = 2 << 20;

    char record[crypto_pwhash_argon2id_STRBYTES];
    if (sodium_init() < 0 ||
        crypto_pwhash_argon2id_str(record, password.data(), password.size(), kPasses, kMemory) != 0) {
        return std::nullopt;
    }
    return record;
}

bool password_matches(const std::string& record, std::string_view password) {
    return sodium_init() >= 0 &&
           crypto_pwhash_argon2id_str_verify(record.c_str(), password.data(), password.size()) == 0;
}

void wipe(std::string& text) {
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

}  // namespace gw::core
