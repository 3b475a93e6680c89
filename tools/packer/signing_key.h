// The private key that signs firmware images. Its file holds the Ed25519 seed as 64 hexadecimal digits, and belongs on
// no board.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/bytes.h"

namespace gw::packer {

class SigningKey {
public:
    // None, after a message, when the file cannot be used. An existing file is never replaced.
    [[nodiscard]] static std::optional<SigningKey> load(const std::filesystem::path& file);
    [[nodiscard]] static std::optional<SigningKey> load_or_create(const std::filesystem::path& file);

    // The line for /etc/gateway.conf of the boards that are to take this key's images.
    [[nodiscard]] std::string public_setting() const;

    // What ends the body of an image with this header, less its CRC, and these entries.
    [[nodiscard]] std::string trailer(Bytes header, Bytes entries) const;

private:
    std::array<uint8_t, 32> public_key_{};
    std::array<uint8_t, 64> secret_key_{};
};

}  // namespace gw::packer
