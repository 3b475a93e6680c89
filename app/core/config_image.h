// The bytes of one configuration file: a CRC, a generation, and records of a name and a value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/config_store.h"

namespace gw::core {

struct ConfigImage {
    static constexpr uint16_t kFirstGeneration = 4;
    static constexpr uint16_t kLastGeneration = 65278;

    using File = std::array<uint8_t, kConfigFileSize>;

    struct Record {
        std::string name;
        std::string value;
    };

    uint16_t generation = kFirstGeneration;
    std::vector<Record> records;

    [[nodiscard]] static bool crc_matches(Bytes file);

    // None unless the CRC, the generation and every record are sound.
    [[nodiscard]] static std::optional<ConfigImage> parse(Bytes file);
    [[nodiscard]] File serialise() const;

    [[nodiscard]] bool is_newer_than(const ConfigImage& other) const;
    [[nodiscard]] size_t record_bytes() const;
    [[nodiscard]] bool fits() const;
};

}  // namespace gw::core
