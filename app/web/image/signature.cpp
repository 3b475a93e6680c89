#include "app/web/image/signature.h"

#include <sodium.h>

#include "app/core/console/print.h"
#include "app/core/settings.h"
#include "app/core/text.h"
#include "app/web/image/files.h"

namespace gw::web {
namespace {

static_assert(kSignatureSize == crypto_sign_BYTES);

using PublicKey = std::array<uint8_t, crypto_sign_PUBLICKEYBYTES>;
using Digest = std::array<uint8_t, crypto_hash_sha512_BYTES>;

std::optional<PublicKey> public_key() {
    const std::string digits = core::setting(kPublicKeySetting).value_or("");
    PublicKey key{};
    size_t length = 0;
    if (sodium_hex2bin(key.data(), key.size(), digits.data(), digits.size(), nullptr, &length, nullptr) != 0 ||
        length != key.size()) {
        return std::nullopt;
    }
    return key;
}

// Leaves the file standing behind the entries.
std::optional<Digest> digest_of(const Descriptor& image, uint64_t entries_length) {
    crypto_hash_sha512_state hash;
    crypto_hash_sha512_init(&hash);
    const auto add = [&](uint64_t offset, uint64_t length) {
        const auto update = [&](Bytes piece) {
            return crypto_hash_sha512_update(&hash, piece.data(), piece.size()) == 0;
        };
        return MergeFileSeek(image, offset) && read_in_pieces(image, length, update) == length;
    };
    if (!add(0, kSignedHeaderSize) || !add(kHeaderSize, entries_length)) return std::nullopt;

    Digest digest{};
    crypto_hash_sha512_final(&hash, digest.data());
    return digest;
}

bool refuse(const char* reason) {
    core::mt_printf("DeMerge:: Merged File refused: %s \r\n", reason);
    return false;
}

}  // namespace

bool is_authentic(const Descriptor& image, uint64_t size) {
    const auto key = public_key();
    if (!key || sodium_init() < 0) return refuse("the board has no key to check it with");
    if (size < kHeaderSize + kTrailerSize) return refuse("it is not signed");

    const auto digest = digest_of(image, size - kHeaderSize - kTrailerSize);
    std::array<uint8_t, kTrailerSize> trailer{};
    if (!digest || MergeFileRead(image, trailer) != trailer.size()) return refuse("it cannot be read");

    ByteReader in{trailer};
    if (core::as_text(in.bytes(kSignatureMarker.size())) != kSignatureMarker) return refuse("it is not signed");
    return crypto_sign_verify_detached(in.rest().data(), digest->data(), digest->size(), key->data()) == 0 ||
           refuse("its signature is wrong");
}

}  // namespace gw::web
