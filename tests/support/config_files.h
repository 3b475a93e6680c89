// The tests' own reading of the configuration files. It shares nothing with the firmware's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace gw::test {

// CRC-16/KERMIT, bit by bit.
inline uint16_t kermit(std::string_view bytes) {
    // Starts at 0 and takes the lowest bit first, which is why the polynomial 0x1021 appears
    // reversed as 0x8408.
    uint16_t crc = 0;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return crc;
}

struct ConfigFile {
    unsigned generation = 0;
    std::map<std::string, std::string> keys;
};

inline std::optional<ConfigFile> decode_config(const std::string& file) {
    const auto byte = [&](size_t at) -> unsigned { return static_cast<uint8_t>(file.at(at)); };
    if (file.size() != 8192 || kermit(std::string_view{file}.substr(2)) != (byte(0) | byte(1) << 8))
        return std::nullopt;

    ConfigFile decoded{byte(2) | byte(3) << 8};
    // An entry is a key length, a value length, two bytes passed over, the key and the value. Both
    // lengths include a terminator: "ISDMODE" and "NT-MODE" count 8 each, so the next entry is 20
    // bytes on. A key length of 0 ends the list.
    for (size_t at = 4; byte(at) != 0; at += 4 + byte(at) + byte(at + 1)) {
        decoded.keys[file.substr(at + 4, byte(at) - 1)] = file.substr(at + 4 + byte(at), byte(at + 1) - 1);
    }
    return decoded;
}

}  // namespace gw::test
