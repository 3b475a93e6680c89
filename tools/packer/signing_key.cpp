/*
 * Keeps an Ed25519 key pair as a seed in a text file and signs images with it. Creating a key only
 * writes the seed; load then reads it back and derives both halves, so new and existing files take
 * the same path. Trailers need the secret half, the boards' setting the public one.
 */
#include "tools/packer/signing_key.h"

#include <fcntl.h>
#include <sodium.h>

#include <cstdio>
#include <fstream>

#include "app/web/image/format.h"
#include "platform/descriptor.h"

namespace gw::packer {
namespace {

using Seed = std::array<uint8_t, crypto_sign_SEEDBYTES>;

std::string to_hex(Bytes bytes) {
    std::string digits(2 * bytes.size() + 1, '\0');
    sodium_bin2hex(digits.data(), digits.size(), bytes.data(), bytes.size());
    digits.pop_back();
    return digits;
}

}  // namespace

std::optional<SigningKey> SigningKey::load(const std::filesystem::path& file) {
    std::string digits;
    std::ifstream{file} >> digits;

    Seed seed{};
    size_t length = 0;
    // The decoder refuses stray characters and too many digits but accepts too few, hence the
    // length test: 62 digits give 31 bytes. A missing file leaves digits empty and fails the same
    // way.
    if (sodium_init() < 0 ||
        sodium_hex2bin(seed.data(), seed.size(), digits.data(), digits.size(), nullptr, &length, nullptr) != 0 ||
        length != seed.size()) {
        std::fprintf(stderr, "%s holds no signing key\n", file.c_str());
        return std::nullopt;
    }
    SigningKey key;
    crypto_sign_seed_keypair(key.public_key_.data(), key.secret_key_.data(), seed.data());
    return key;
}

std::optional<SigningKey> SigningKey::load_or_create(const std::filesystem::path& file) {
    // O_EXCL makes the open fail on an existing file, which load then reads unchanged.
    const platform::Descriptor created{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (created && sodium_init() >= 0) {
        Seed seed{};
        randombytes_buf(seed.data(), seed.size());
        ::dprintf(created.get(), "%s\n", to_hex(seed).c_str());
    }
    return load(file);
}

std::string SigningKey::public_setting() const {
    return std::string{web::kPublicKeySetting} + "=" + to_hex(public_key_);
}

std::string SigningKey::trailer(Bytes header, Bytes entries) const {
    std::array<uint8_t, crypto_hash_sha512_BYTES> digest{};
    crypto_hash_sha512_state hash;
    crypto_hash_sha512_init(&hash);
    for (const Bytes part : {header, entries}) crypto_hash_sha512_update(&hash, part.data(), part.size());
    crypto_hash_sha512_final(&hash, digest.data());

    std::array<uint8_t, web::kSignatureSize> signature{};
    // The signature is over the 64-byte digest, not the image bytes, so a verifier must first hash
    // header and entries in the same order.
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_key_.data());
    return std::string{web::kSignatureMarker}.append(signature.begin(), signature.end());
}

}  // namespace gw::packer
