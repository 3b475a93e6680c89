// Firmware images and packs, written by hand. Only the header and the signature come from the packer.
#pragma once

#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/packer/writer.h"

namespace gw::test {

inline std::string big_endian(uint32_t value, size_t size) {
    std::string bytes(size, '\0');
    for (; size > 0; value >>= 8) bytes[--size] = static_cast<char>(value);
    return bytes;
}

inline std::string padded(std::string text, size_t size) {
    text.resize(size);
    return text;
}

inline std::string image_entry(uint16_t type, const std::string& data, const std::string& name = "", uint16_t flags = 0,
                               const std::string& version = "1.00") {
    return "MZKQ" + big_endian(type, 2) + big_endian(flags, 2) + version + padded(name, 20) +
           big_endian(data.size(), 4) + data;
}

inline std::string signed_image(const packer::SigningKey& key, const std::vector<std::string>& entries,
                                uint8_t revision = 1) {
    std::string body;
    for (const std::string& entry : entries) body += entry;
    return packer::seal_image(body, entries.size(), revision, key);
}

// As a forger would.
inline std::string with_length_and_crc_mended(std::string image) {
    const Bytes body = text_bytes(image).subspan(32);
    return image.replace(24, 8, big_endian(body.size(), 4) + big_endian(crc32(0, body.data(), body.size()), 4));
}

inline std::string pack_of(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string pack = big_endian(files.size(), 2);
    for (const auto& [name, data] : files)
        pack += big_endian(name.size() + 4, 2) + big_endian(data.size(), 4) + name + data;
    return pack;
}

// Bytes without a short period, so that a piece that is lost, doubled or moved shows.
inline std::string noise(size_t size, uint32_t seed = 1) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>((seed = seed * 1664525 + 1013904223) >> 24);
    return bytes;
}

// For a sandbox: a new key, whose public half is added to the settings file.
inline packer::SigningKey trust_new_key() {
    const packer::SigningKey key = packer::SigningKey::load_or_create("/tmp/signing.key").value();
    std::ofstream{"/etc/gateway.conf", std::ios::app} << key.public_setting() << '\n';
    return key;
}

}  // namespace gw::test
